// 6: a second launch's rirozu:// URL into the running host's page handler, in parts: the second
// process (the launcher, which maps no GTK or WebKit) up to `main`, its hand-over over the session bus
// to the running instance's "open", and the delivery into the page; and the whole route through
// `gio open`, as a browser's redirect takes it. The host's test build prints the marks
// ("phase <name> <µs since the epoch>") with RIROZU_TEST_LOAD_MARK set.
import { ProcessGroup, sleep, startAutomatedHost, type AutomatedHost } from "../../tests/support/host-kit";
import { HOST, RUNS } from "../config";
import { fmt, headline, load, median, out, save, verdict } from "../report";

const now = () => performance.timeOrigin + performance.now();

/** The `n`-th (0-based) mark of that name in `text`, in ms since the epoch. */
function nthMark(text: string, name: string, n: number): number {
  const all = [...text.matchAll(new RegExp(`^phase ${name} (\\d+)$`, "gm"))];
  return all.length > n ? Number(all[n][1]) / 1000 : NaN;
}

async function listen(host: AutomatedHost): Promise<void> {
  await host.driver.executeAsync(`const done = arguments[0];
    window.__received = [];
    const handle = window.hostBridge.addCallback((event) => window.__received.push({ at: performance.timeOrigin + performance.now(), payload: event.payload }));
    window.hostBridge.call("listen", { event: "url-opened", target: { kind: "Any" }, handler: handle }).then(() => done(true));`);
}

function arrival(host: AutomatedHost, tag: string): Promise<number> {
  return host.driver.waitFor<number>(
    `(window.__received.find((e) => JSON.stringify(e.payload).includes(${JSON.stringify(tag)})) || {}).at`,
    30_000,
    "the url-opened event",
  );
}

interface Parts {
  toMain: number;
  forward: number;
  intoPage: number;
  total: number;
  answered: number;
  exit: number;
}

export async function delivery(): Promise<void> {
  const host = await startAutomatedHost({ hostExe: HOST, browserMode: "record", env: { RIROZU_TEST_LOAD_MARK: "1" } });
  try {
    await host.driver.waitFor(
      "document.querySelector('.sign-in-screen .sign-in-button')",
      30_000,
      "the sign-in screen",
    );
    await listen(host);
    const direct: Parts[] = [];
    const viaGio: number[] = [];
    const loads: string[] = [];
    for (let i = 0; i < RUNS + 1; i++) {
      loads.push(load());
      // The host started directly with the URL, as the desktop's handler entry does.
      const sent = now();
      const second = ProcessGroup.start(HOST, [`rirozu://bench/direct-${i}`], {
        env: { ...host.env, RIROZU_TEST_LOAD_MARK: "1" },
      });
      await second.exited;
      const exited = now();
      const at = await arrival(host, `direct-${i}`);
      await second.stop();
      const primary = host.group.stdout;
      const opened = nthMark(primary, "open-received", 2 * i);
      const main = nthMark(second.stdout, "main", 0);
      const parts: Parts = {
        toMain: main - sent,
        forward: opened - main,
        intoPage: at - opened,
        total: at - sent,
        // NaN when the launch did not hand over but ran the shell.
        answered: nthMark(second.stdout, "forwarded", 0) - sent,
        exit: exited - sent,
      };
      await sleep(300);
      // The same through the operating system's route.
      const viaSent = now();
      host.desktop.gioOpen(`rirozu://bench/gio-${i}`);
      const viaAt = await arrival(host, `gio-${i}`);
      if (i > 0) {
        direct.push(parts);
        viaGio.push(viaAt - viaSent);
      }
      await sleep(300);
    }
    const m = (key: keyof Parts) => median(direct.map((p) => p[key]).filter(Number.isFinite));
    const total = m("total");
    const handedOver = direct.filter((p) => Number.isFinite(p.answered)).length;
    out(
      `## 6. Deep link: a second launch's \`rirozu://\` URL → the page's url-opened handler (median of ${RUNS} after one warm-up; load: ${loads.slice(1).join(" | ")})`,
    );
    out();
    out("| part | median ms | runs (ms) |");
    out("|---|---|---|");
    const row = (what: string, key: keyof Parts) =>
      out(`| ${what} | ${fmt(m(key), 1)} | ${direct.map((p) => fmt(p[key], 1)).join(", ")} |`);
    row("second process: start → `main` (exec, dynamic loader: GLib and GIO only)", "toMain");
    row("second process: `main` → the running instance's `open` (session bus, `org.gtk.Application.Open`)", "forward");
    row("`open` → the page's handler ran", "intoPage");
    row("**second launch start → page handler**", "total");
    row("second launch start → the instance's answer (the hand-over done)", "answered");
    row("second launch start → its exit", "exit");
    out(
      `| via \`gio open\` (the browser redirect's route): start → page handler | ${fmt(median(viaGio), 1)} | ${viaGio.map((x) => fmt(x, 1)).join(", ")} |`,
    );
    out();
    out(
      `Second launch → page handler: ${fmt(total)} ms (target ≤ 150 ms: ${verdict(total <= 150)}); ${handedOver} of ${direct.length} launches handed over without the window shell`,
    );
    out();
    headline({
      figure: "a second launch's `rirozu://` URL → page handler",
      now: `${fmt(total)} ms`,
      target: "≤ 150 ms",
      met: total <= 150,
      note: `the second process is a launcher on GLib alone that loads no GTK or WebKit; ${fmt(m("toMain"))} ms of it pass before it reaches \`main\``,
    });
    save();
  } finally {
    await host.stop();
  }
}
