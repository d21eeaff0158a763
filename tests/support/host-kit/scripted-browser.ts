// A scripted default browser for http, https, mailto and tel. Every start is recorded with its
// arguments and the environment it was started with; in "approve" or "cancel" mode it also answers
// the stand-in's login form and hands the redirect to `gio open`, as a real browser would.
import { chmodSync, existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

export type BrowserMode = "record" | "approve" | "cancel";

export interface BrowserStart {
  /** The arguments, exactly as the browser received them. */
  args: string[];
  env: Record<string, string>;
  /** The folder holding this start's record. */
  record: string;
}

const SCHEMES = ["http", "https", "mailto", "tel"];
export const BROWSER_ENTRY = "scripted-browser.desktop";

const script = (root: string) => `#!/usr/bin/env bash
set -u
root=${JSON.stringify(root)}
# Written aside and renamed, so a reader never sees half a record; the name orders the starts.
record=$(mktemp -d "$root/starts/.new-XXXXXX")
printf '%s\\0' "$@" >"$record/args"
env -0 >"$record/environ"
mv "$record" "$root/starts/$(date +%s%N)-$$"
mode=$(cat "$root/mode" 2>/dev/null || echo record)
case "\${1-}" in
  http://*/login\\?*|https://*/login\\?*) ;;
  *) exit 0 ;;
esac
[ "$mode" = record ] && exit 0
decision=approve; [ "$mode" = cancel ] && decision=cancel
location=$(curl -s -o /dev/null -w '%{redirect_url}' --data "\${1#*\\?}&decision=$decision" "\${1%%\\?*}")
[ -n "$location" ] && exec gio open "$location"
`;

export class ScriptedBrowser {
  private constructor(readonly root: string) {}

  /**
   * Installs the browser under `root` and makes it the default handler in the XDG folders
   * `dataHome` and `configHome`.
   */
  static install(root: string, dataHome: string, configHome: string): ScriptedBrowser {
    mkdirSync(join(root, "starts"), { recursive: true });
    mkdirSync(join(dataHome, "applications"), { recursive: true });
    mkdirSync(configHome, { recursive: true });
    const executable = join(root, "scripted-browser");
    writeFileSync(executable, script(root));
    chmodSync(executable, 0o755);
    writeFileSync(
      join(dataHome, "applications", BROWSER_ENTRY),
      [
        "[Desktop Entry]",
        "Type=Application",
        "Name=Scripted Browser",
        `Exec=${executable} %u`,
        "NoDisplay=true",
        // As browsers' entries say: the launcher then passes a startup id (X11) or activation token (Wayland).
        "StartupNotify=true",
        `MimeType=${SCHEMES.map((s) => `x-scheme-handler/${s};`).join("")}`,
        "",
      ].join("\n"),
    );
    writeFileSync(
      join(configHome, "mimeapps.list"),
      ["[Default Applications]", ...SCHEMES.map((s) => `x-scheme-handler/${s}=${BROWSER_ENTRY}`), ""].join("\n"),
    );
    const browser = new ScriptedBrowser(root);
    browser.setMode("record");
    return browser;
  }

  setMode(mode: BrowserMode): void {
    writeFileSync(join(this.root, "mode"), mode);
  }

  /** Every start so far, in order. */
  starts(): BrowserStart[] {
    const folder = join(this.root, "starts");
    if (!existsSync(folder)) return [];
    return readdirSync(folder)
      .filter((name) => !name.startsWith("."))
      .sort()
      .map((name) => {
        const record = join(folder, name);
        const fields = (file: string) => readFileSync(join(record, file), "utf8").split("\0").slice(0, -1);
        const env = Object.fromEntries(
          fields("environ").map((entry) => [entry.slice(0, entry.indexOf("=")), entry.slice(entry.indexOf("=") + 1)]),
        );
        return { args: fields("args"), env, record };
      });
  }

  /** The URLs it was asked to open, in order. */
  urls(): string[] {
    return this.starts().flatMap((start) => start.args);
  }
}
