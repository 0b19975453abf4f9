// Where the tests find the repository, the built page and the native batch tool.
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

export const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
export const webBuild = process.env.VELMORA_WEB_DIR ?? join(root, "build/web");
export const batchTool = process.env.VELMORA_BATCH ?? join(root, "build/velmora-batch");
