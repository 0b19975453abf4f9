// Bundles the page with esbuild and writes one index.html holding everything (styles, the
// worker's script with the module and its WebAssembly, the page's script), so that it opens from disk as from a server.
// node build.mjs CORE_JS OUT_DIR
import { build } from "esbuild";
import { readFileSync, writeFileSync, mkdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const [coreJs, outDir] = process.argv.slice(2);
if (!coreJs || !outDir) {
  console.error("usage: node build.mjs CORE_JS OUT_DIR");
  process.exit(2);
}
const bundled = async (entry) =>
  (
    await build({
      entryPoints: [join(here, entry)],
      bundle: true,
      minify: true,
      format: "iife",
      target: "es2020",
      write: false,
    })
  ).outputFiles[0].text;
const page = await bundled("src/main.ts");
// The model's worker: the module with its WebAssembly, then the worker's script. The page holds
// it as text and starts the worker from it.
const worker = readFileSync(coreJs, "utf8") + "\n" + (await bundled("src/worker.ts"));
// Inside an inline script a "</script" would end it early.
const inline = (js) => js.replace(/<\/script/gi, "<\\/script");
const html = readFileSync(join(here, "index.html"), "utf8")
  .replace("/*STYLE*/", () => readFileSync(join(here, "src/style.css"), "utf8"))
  .replace("/*WORKER*/", () => inline(worker))
  .replace("/*PAGE*/", () => inline(page));
mkdirSync(outDir, { recursive: true });
writeFileSync(join(outDir, "index.html"), html);
// The core alone, for node (tests, benchmark).
writeFileSync(join(outDir, "velmora_core.js"), readFileSync(coreJs));
