import { existsSync, readFileSync, writeFileSync } from "node:fs";

/**
 * Puts `text`, which begins with `start` and ends with `end`, in place of the file's section between
 * those markers, or at the file's end if it has none; the rest of the file is kept.
 */
export function replaceMarkedSection(file: string, start: string, end: string, text: string): void {
  const old = existsSync(file) ? readFileSync(file, "utf8") : "";
  const from = old.indexOf(start);
  const to = old.indexOf(end);
  const updated =
    from >= 0 && to > from
      ? old.slice(0, from) + text + old.slice(to + end.length)
      : `${old.replace(/\n*$/, old ? "\n\n" : "")}${text}\n`;
  writeFileSync(file, updated);
}
