// A session bus of a test's own, sealed as the suites' buses are (tests/support/sealed-session): it activates
// only the services named (the desktop's portal, dconf, dunst …) and starts them with the environment it was
// given, so they see the test's private HOME and XDG folders and nothing of another test's.
import { execFileSync } from "node:child_process";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { descendants } from "./process-tree";

const SESSION_BUS_CONFIG = join(dirname(fileURLToPath(import.meta.url)), "../sealed-session/session-bus-config");

export class SealedBus {
  private constructor(
    readonly address: string,
    private readonly pid: number,
  ) {}

  /** Starts the bus, its sockets and configuration in `folder`; `services` as session-bus-config takes them. */
  static start(folder: string, services: string[], env: NodeJS.ProcessEnv): SealedBus {
    const config = execFileSync(SESSION_BUS_CONFIG, [folder, ...services], { encoding: "utf8" }).trim();
    const [address, pid] = execFileSync(
      "dbus-daemon",
      [`--config-file=${config}`, "--fork", "--print-address=1", "--print-pid=1"],
      { env, encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] },
    )
      .trim()
      .split("\n");
    return new SealedBus(address, Number(pid));
  }

  /** Ends the services the bus started, then the bus. */
  stop(): void {
    for (const process_ of descendants(this.pid).reverse()) {
      try {
        process.kill(process_.pid, "SIGTERM");
      } catch {
        // ended meanwhile
      }
    }
  }
}
