// WebKit2GTK 4.1 sandboxes its web process only when the host asks: the page must run inside bubblewrap,
// in a mount namespace of its own, and the run must leave no Flatpak marker on the machine's root (with one,
// WebKit would believe it runs inside Flatpak and drop the sandbox silently). The engine's variables that would
// turn the sandbox off or open an inspector server are cleared at start-up, and the host says so.
import { existsSync, readlinkSync } from "node:fs";
import { connect } from "node:net";
import { afterAll, beforeAll, expect, test } from "vitest";
import { descendants, freePort, startHost, type HostProcess } from "../../support/host-kit";

let app: HostProcess;
let inspectorPort: number;

beforeAll(async () => {
  inspectorPort = await freePort();
  app = startHost({
    env: {
      RIROZU_TEST_LOAD_MARK: "1",
      WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS: "1",
      WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspectorPort}`,
      WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${inspectorPort}`,
    },
  });
  await app.group.waitForOutput("load-finished", 60_000);
});

afterAll(async () => {
  await app?.stop();
});

test("the page's web process runs inside bubblewrap, in its own mount namespace", () => {
  const tree = descendants(app.pid);
  const byPid = new Map(tree.map((p) => [p.pid, p]));
  const web = tree.filter((p) => p.name.startsWith("WebKitWebProces"));
  expect(web.length, JSON.stringify(tree)).toBeGreaterThan(0);
  for (const page of web) {
    expect(byPid.get(page.ppid)?.name, JSON.stringify(tree)).toBe("bwrap");
    expect(readlinkSync(`/proc/${page.pid}/ns/mnt`)).not.toBe(readlinkSync(`/proc/${app.pid}/ns/mnt`));
  }
});

test("the variables that turn the sandbox off or open an inspector are cleared, and the host says so", async () => {
  for (const name of [
    "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS",
    "WEBKIT_INSPECTOR_SERVER",
    "WEBKIT_INSPECTOR_HTTP_SERVER",
  ])
    expect(app.group.stderr).toContain(`Rirozu Control: ${name} is not honoured and was cleared\n`);
  const refused = await new Promise<boolean>((resolve) => {
    const socket = connect(inspectorPort, "127.0.0.1");
    socket.once("connect", () => {
      socket.destroy();
      resolve(false);
    });
    socket.once("error", () => resolve(true));
  });
  expect(refused, "nothing listens on the inspector's port").toBe(true);
});

test("no Flatpak marker exists after the run", async () => {
  await app.stop();
  expect(existsSync("/.flatpak-info")).toBe(false);
});
