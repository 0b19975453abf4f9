"""doc_check finds the faults it is there for: a link or picture that leads nowhere, a heading
that is not there, a source file the map leaves out; and it passes what is fine."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
from doc_check import anchor, broken_links, unnamed_sources  # noqa: E402


def write(root, files):
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")


def test_links_and_pictures_lead_to_files_and_headings(tmp_path):
    write(tmp_path, {
        "README.md": (
            "# Velmora\n"
            "[guide](docs/guide.md), [its results](docs/guide.md#where-the-results-go),\n"
            "[gone](docs/missing.md), [no heading](docs/guide.md#nowhere), [here](#velmora),\n"
            "![a picture whose alt text\nruns over two lines](docs/images/page.png)\n"
            "[site](https://velmora.org/), <https://velmora.org/>, [mail](mailto:a@b.org)\n"
            "```\n[in a fence](docs/fenced.md)\n```\n"
            "`[in a code span](docs/spanned.md)`\n"
        ),
        "docs/guide.md": (
            "# Guide\n## Where the results go\n## When does a column \"close\"?\n"
            "![moved away](page.png) ![kept](images/page.png) [back](../README.md#velmora)\n"
            "[closes](#when-does-a-column-close)\n"
        ),
        "docs/images/page.png": "",
    })
    assert broken_links(tmp_path, ["README.md", "docs/guide.md"]) == [
        "README.md: docs/missing.md (no such file)",
        "README.md: docs/guide.md#nowhere (no such heading)",
        "docs/guide.md: page.png (no such file)",
    ]


def test_anchors_of_headings():
    cases = {
        "Where the results go": "where-the-results-go",
        'When does a column "close"?': "when-does-a-column-close",
        "The JSON of a run": "the-json-of-a-run",
        "`velmora-batch` options": "velmora-batch-options",
        "Designing to a target (R, Na, RP)": "designing-to-a-target-r-na-rp",
    }
    assert {heading: anchor(heading) for heading in cases} == cases


def test_map_names_every_source_file(tmp_path):
    files = [
        "thermo/systems.hpp", "thermo/systems.cpp",  # named as a pair
        "thermo/number.hpp",  # only number_text.hpp is named: a longer name is not this one
        "column/number_text.hpp",
        "column/figure.hpp", "column/insight_figure.hpp",  # nor is a name that ends in this one
        "ui/main.cpp", "cli/main.cpp",  # a shared name needs its folder
        "scripts/run", "scripts/test",  # no suffix: needs its folder
        "web/src/main.ts", "python/velmora/__init__.py",
        "CMakeLists.txt", "docs/images/page.png",  # no source files
    ]
    map_text = (
        "- `systems.hpp/.cpp`: the records. `number_text.hpp`: texts. `insight_figure.hpp`\n"
        "- `main.cpp` of `ui/main.cpp`; the batch tool's is its own.\n"
        "- `scripts/run`; `test` runs the tests.\n"
        "- `main.ts`, `velmora/__init__.py`\n"
    )
    assert unnamed_sources(map_text, files) == ["thermo/number.hpp", "column/figure.hpp",
                                                "cli/main.cpp", "scripts/test"]
