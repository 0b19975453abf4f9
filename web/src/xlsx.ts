// A small .xlsx writer: one sheet of cells (texts inline, numbers as numbers) zipped with fflate.
import { zipSync, strToU8 } from "fflate";

export type CellValue = string | number | null;

export class Sheet {
  // row -> column -> value, both counted from 0
  private cells = new Map<number, Map<number, CellValue>>();
  private widths = new Map<number, number>();

  set(row: number, col: number, value: CellValue): void {
    if (value === null || value === undefined) return;
    let r = this.cells.get(row);
    if (!r) this.cells.set(row, (r = new Map()));
    r.set(col, value);
  }
  setWidth(col: number, chars: number): void {
    this.widths.set(col, chars);
  }

  xml(): string {
    const esc = (t: string) =>
      t.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
    let cols = "";
    if (this.widths.size) {
      cols = "<cols>";
      for (const [c, w] of [...this.widths].sort((a, b) => a[0] - b[0]))
        cols += `<col min="${c + 1}" max="${c + 1}" width="${w}" customWidth="1"/>`;
      cols += "</cols>";
    }
    let rows = "";
    for (const r of [...this.cells.keys()].sort((a, b) => a - b)) {
      const cells = this.cells.get(r)!;
      rows += `<row r="${r + 1}">`;
      for (const c of [...cells.keys()].sort((a, b) => a - b)) {
        const v = cells.get(c)!;
        const ref = columnName(c) + (r + 1);
        if (typeof v === "number") {
          if (isFinite(v)) rows += `<c r="${ref}"><v>${v}</v></c>`;
        } else {
          rows += `<c r="${ref}" t="inlineStr"><is><t xml:space="preserve">${esc(v)}</t></is></c>`;
        }
      }
      rows += "</row>";
    }
    return (
      '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n' +
      '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">' +
      cols +
      `<sheetData>${rows}</sheetData></worksheet>`
    );
  }
}

// 0 -> A, 25 -> Z, 26 -> AA
export function columnName(col: number): string {
  let name = "";
  for (let c = col + 1; c > 0; c = Math.floor((c - 1) / 26))
    name = String.fromCharCode(65 + ((c - 1) % 26)) + name;
  return name;
}

// A workbook of one sheet as the bytes of an .xlsx file.
export function workbookBytes(sheetName: string, sheet: Sheet): Uint8Array {
  const files: Record<string, Uint8Array> = {
    "[Content_Types].xml": strToU8(
      '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n' +
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
        '<Default Extension="xml" ContentType="application/xml"/>' +
        '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>' +
        '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>' +
        "</Types>",
    ),
    "_rels/.rels": strToU8(
      '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n' +
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>' +
        "</Relationships>",
    ),
    "xl/workbook.xml": strToU8(
      '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n' +
        '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" ' +
        'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">' +
        `<sheets><sheet name="${sheetName}" sheetId="1" r:id="rId1"/></sheets></workbook>`,
    ),
    "xl/_rels/workbook.xml.rels": strToU8(
      '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n' +
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>' +
        "</Relationships>",
    ),
    "xl/worksheets/sheet1.xml": strToU8(sheet.xml()),
  };
  return zipSync(files, { level: 6 });
}
