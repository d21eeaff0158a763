// 6: a second launch's URL through the operating system's route (`gio open`) to the page's
// url-opened handler in the running host.
import { sleep, startAutomatedHost } from "../../tests/support/host-kit";
import { HOST, RUNS } from "../config";
import { fmt, load, median, out, save } from "../report";

export async function delivery(): Promise<void> {
  const host = await startAutomatedHost({ hostExe: HOST, browserMode: "record" });
  try {
    const d = host.driver;
    await d.waitFor("document.querySelector('.sign-in-screen .sign-in-button')", 30_000, "the sign-in screen");
    await d.executeAsync(`const done = arguments[0];
      window.__received = [];
      const handle = window.hostBridge.addCallback((event) => window.__received.push({ at: Date.now(), payload: event.payload }));
      window.hostBridge.call("listen", { event: "url-opened", target: { kind: "Any" }, handler: handle }).then(() => done(true));`);
    const times: number[] = [];
    const loads: string[] = [];
    for (let i = 0; i < RUNS + 1; i++) {
      loads.push(load());
      const sent = Date.now();
      host.desktop.gioOpen(`rirozu://bench/ping-${i}`);
      const at = await d.waitFor<number>(
        `(window.__received.find((e) => JSON.stringify(e.payload).includes("ping-${i}")) || {}).at`,
        30_000,
        "the url-opened event",
      );
      if (i > 0) times.push(at - sent);
      await sleep(500);
    }
    const m = median(times);
    out(`## 6. Second-launch delivery: \`gio open rirozu://…\` → the page's url-opened handler (median of ${RUNS} after one warm-up; load: ${loads.slice(1).join(" | ")})`);
    out();
    out(`| median ms | runs (ms) |`);
    out("|---|---|");
    out(`| ${fmt(m)} | ${times.map((x) => fmt(x)).join(", ")} |`);
    out();
    save();
  } finally {
    await host.stop();
  }
}
