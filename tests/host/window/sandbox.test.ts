// WebKit2GTK 4.1 sandboxes its web process only when the host asks: the page must run inside bubblewrap,
// in a mount namespace of its own, and the run must leave no Flatpak marker on the machine's root (with one,
// WebKit would believe it runs inside Flatpak and drop the sandbox silently).
import { existsSync, readlinkSync } from "node:fs";
import { afterAll, beforeAll, expect, test } from "vitest";
import { descendants, startHost, type HostProcess } from "../../support/host-kit";

let app: HostProcess;

beforeAll(async () => {
  app = startHost({ env: { RIROZU_TEST_LOAD_MARK: "1" } });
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

test("no Flatpak marker exists after the run", async () => {
  await app.stop();
  expect(existsSync("/.flatpak-info")).toBe(false);
});
