// Debian's Orca as a user runs it, headless: its own private home (settings, speech-dispatcher's configuration,
// ALSA pointed at the null device), speech-dispatcher with espeak-ng, and openbox without key bindings (its
// defaults would swallow Orca's keys). `orca --debug-file` records every utterance Orca decides to speak; a test
// marks the log before a step and reads what was spoken after it.
import {
  copyFileSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  statSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { ProcessGroup, sleep, tool, waitFor } from "../../support/host-kit";

/** A place in Orca's log: what is spoken after it belongs to the step that follows. */
export type Mark = number;

// Orca writes each utterance as: 12:00:00.000000 - SPEECH OUTPUT: 'text' voice=name{acss}
const UTTERANCE = /SPEECH OUTPUT: '(.*)'(?: voice=\w+)?\s?\{.*\}\s*$/;

export class ScreenReader {
  private constructor(
    readonly root: string,
    readonly log: string,
    private readonly processes: ProcessGroup[],
  ) {}

  /** Starts the window manager, speech-dispatcher and Orca, and waits until Orca says it is on. */
  static async start(): Promise<ScreenReader> {
    const root = mkdtempSync(join(tmpdir(), "rirozu-orca-"));
    const home = join(root, "home");
    const env: NodeJS.ProcessEnv = {
      ...process.env,
      HOME: home,
      XDG_CONFIG_HOME: join(home, ".config"),
      XDG_DATA_HOME: join(home, ".local/share"),
      XDG_CACHE_HOME: join(home, ".cache"),
      XDG_RUNTIME_DIR: join(root, "runtime"),
      // Orca must not write the desktop's settings.
      GSETTINGS_BACKEND: "memory",
    };
    mkdirSync(join(env.XDG_CONFIG_HOME!, "speech-dispatcher"), { recursive: true });
    mkdirSync(env.XDG_RUNTIME_DIR!, { recursive: true, mode: 0o700 });
    const prefs = join(root, "orca");
    mkdirSync(prefs);
    writeFileSync(join(home, ".asoundrc"), "pcm.!default { type null }\nctl.!default { type hw card 0 }\n");
    // Without these, speech-dispatcher tries its audio server and PulseAudio only.
    writeFileSync(
      join(env.XDG_CONFIG_HOME!, "speech-dispatcher/speechd.conf"),
      'AudioOutputMethod "alsa"\nAddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\nDefaultModule espeak-ng\n',
    );
    // Orca buffers its debug file; line by line, each step can read what was spoken after it.
    writeFileSync(
      join(prefs, "orca-customizations.py"),
      "from orca import debug\nif debug.debugFile:\n    debug.debugFile.reconfigure(line_buffering=True)\n",
    );
    const openboxConfig = join(root, "openbox.xml");
    writeFileSync(
      openboxConfig,
      '<?xml version="1.0"?>\n<openbox_config xmlns="http://openbox.org/3.4/rc"><keyboard></keyboard></openbox_config>\n',
    );

    const processes: ProcessGroup[] = [];
    const log = join(root, "orca-debug.log");
    const reader = new ScreenReader(root, log, processes);
    try {
      processes.push(ProcessGroup.start("openbox", ["--sm-disable", "--config-file", openboxConfig], { env }));
      await waitFor(
        "openbox",
        () => /_NET_SUPPORTING_WM_CHECK\(WINDOW\)/.test(tool("xprop", ["-root", "_NET_SUPPORTING_WM_CHECK"])),
        30_000,
        200,
      );
      // Started beforehand: Orca gives up on a speech server that takes longer than 10 s to spawn.
      processes.push(ProcessGroup.start("speech-dispatcher", ["--run-single", "--timeout", "0"], { env }));
      const socket = join(env.XDG_RUNTIME_DIR!, "speech-dispatcher/speechd.sock");
      await waitFor("speech-dispatcher's socket", () => existsSync(socket), 60_000, 200);
      processes.push(
        ProcessGroup.start("orca", ["--debug-file", log, "--user-prefs", prefs, "--disable", "braille"], { env }),
      );
      await waitFor("Orca to say it is on", () => reader.spokenSince(0).includes("Screen reader on."), 90_000, 250);
      return reader;
    } catch (error) {
      await reader.stop();
      throw error;
    }
  }

  /** The end of the log so far. */
  mark(): Mark {
    return existsSync(this.log) ? statSync(this.log).size : 0;
  }

  /** Every utterance spoken after `mark`, in order. */
  spokenSince(mark: Mark): string[] {
    if (!existsSync(this.log)) return [];
    const text = readFileSync(this.log).subarray(mark).toString("utf8");
    return text
      .split("\n")
      .map((line) => UTTERANCE.exec(line)?.[1])
      .filter((u): u is string => u !== undefined);
  }

  /**
   * Waits until what was spoken after `mark` satisfies `heard` (over the utterances), then returns the
   * utterances; on a time-out the error quotes everything spoken since the mark.
   */
  async waitForSpeech(
    mark: Mark,
    heard: (utterances: string[]) => boolean,
    what: string,
    timeoutMs = 30_000,
  ): Promise<string[]> {
    try {
      return await waitFor(
        what,
        () => {
          const spoken = this.spokenSince(mark);
          return heard(spoken) ? spoken : null;
        },
        timeoutMs,
        250,
      );
    } catch {
      throw new Error(`Orca did not say ${what}; it said: ${JSON.stringify(this.spokenSince(mark))}`);
    }
  }

  /**
   * Waits until Orca has said something after `mark` and then nothing new for `quietMs` (speech for one step
   * comes in several utterances); returns the utterances. Silence until `timeoutMs` returns none.
   */
  async settledSpeech(mark: Mark, timeoutMs = 15_000, quietMs = 1_200): Promise<string[]> {
    const deadline = Date.now() + timeoutMs;
    let seen = this.spokenSince(mark);
    let lastChange = Date.now();
    while (Date.now() < deadline) {
      await sleep(200);
      const now = this.spokenSince(mark);
      if (now.length !== seen.length) {
        seen = now;
        lastChange = Date.now();
      } else if (seen.length > 0 && Date.now() - lastChange >= quietMs) {
        break;
      }
    }
    return seen;
  }

  /** Stops every process; keeps Orca's log in `keepLogAs` when given. */
  async stop(keepLogAs?: string): Promise<void> {
    for (const group of this.processes.reverse()) await group.stop();
    if (keepLogAs && existsSync(this.log)) copyFileSync(this.log, keepLogAs);
  }

  remove(): void {
    rmSync(this.root, { recursive: true, force: true });
  }
}
