// 3: the stripped release host (the executable with the page embedded, and the window-shell library it
// loads), and the page's script and style compressed.
import { execFileSync } from "node:child_process";
import { readdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { brotliCompressSync, constants as zlib } from "node:zlib";
import { RELEASE } from "../config";
import { out, save, verdict } from "../report";

/** The size of `file` stripped, in bytes. */
function strippedSize(file: string): number {
  const stripped = join(tmpdir(), `rirozu-stripped-${process.pid}`);
  execFileSync("strip", ["-o", stripped, file]);
  const bytes = statSync(stripped).size;
  rmSync(stripped);
  return bytes;
}

export function size(): void {
  const executable = strippedSize(join(RELEASE, "host/rirozu-control"));
  const shell = strippedSize(join(RELEASE, "host/librirozu-shell.so"));
  const bytes = executable + shell;
  const assets = join(RELEASE, "dist/assets");
  let brotli = 0;
  const parts: string[] = [];
  for (const name of readdirSync(assets).filter((n) => /\.(js|css)$/.test(n))) {
    const data = readFileSync(join(assets, name));
    const compressed = brotliCompressSync(data, { params: { [zlib.BROTLI_PARAM_QUALITY]: 11 } }).length;
    brotli += compressed;
    parts.push(`${name}: ${data.length} → ${compressed} B`);
  }
  out("## 3. Size");
  out();
  out("| item | value | target | |");
  out("|---|---|---|---|");
  out(
    `| stripped host: the executable with the page embedded + the window-shell library (Release, no test hooks) | ${(bytes / 1048576).toFixed(2)} MiB (${executable} + ${shell} = ${bytes} B) | ≤ 1.5 MB | ${verdict(bytes <= 1_500_000)} |`,
  );
  out(
    `| script + style, Brotli quality 11 | ${(brotli / 1024).toFixed(1)} KiB (${brotli} B) | ≤ 40 KB | ${verdict(brotli <= 40_000)} |`,
  );
  out();
  out(parts.map((p) => `- ${p}`).join("\n"));
  out();
  save();
}
