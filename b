Traceback (most recent call last):
  File "/tmp/velmora_test_aOI1jD/.script.py", line 6, in <module>
    parts["xl/worksheets/sheet1.xml"] = sheet.encode(encoding)
                                        ^^^^^^^^^^^^^^^^^^^^^^
LookupError: unknown encoding: quoted xmlns:o="urn:other"><x:c r="B3"><x:v>3</x:v></x:c></x:row>
  </x:sheetData>
</x:worksheet>

