// scripts/build-repo publishes exactly the key that signs: a name that two secret keys share (a retired key and its
// successor, say) is refused with their fingerprints, and a fingerprint signs and is the one key in the keyring.
import { afterAll, beforeAll, expect, test } from "vitest";
import { execFileSync, spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

const SCRIPT = resolve("scripts/build-repo");
const USER_ID = "Rirozu Archive <archive@invalid>";
let root: string;
let gnupg: string;
let deb: string;
let fingerprints: string[];

beforeAll(() => {
  root = mkdtempSync(join(tmpdir(), "rirozu-repo-"));
  gnupg = join(root, "gnupg");
  mkdirSync(gnupg, { mode: 0o700 });
  // Two keys with one user ID.
  for (let i = 0; i < 2; i++)
    execFileSync(
      "gpg",
      [
        "--homedir",
        gnupg,
        "--batch",
        "--yes",
        "--passphrase",
        "",
        "--quick-generate-key",
        USER_ID,
        "ed25519",
        "sign",
        "1d",
      ],
      { stdio: "ignore" },
    );
  fingerprints = [...gpg(["--with-colons", "--list-secret-keys"]).matchAll(/^fpr:+([0-9A-F]{40}):/gm)].map((m) => m[1]);
  expect(fingerprints).toHaveLength(2);
  const pkg = join(root, "pkg");
  mkdirSync(join(pkg, "DEBIAN"), { recursive: true });
  writeFileSync(
    join(pkg, "DEBIAN", "control"),
    "Package: rirozu-control\nVersion: 0.1.4\nArchitecture: amd64\nMaintainer: Rirozu <archive@invalid>\nDescription: test\n",
  );
  deb = join(root, "rirozu-control_0.1.4_amd64.deb");
  execFileSync("dpkg-deb", ["--root-owner-group", "--build", pkg, deb], { stdio: "ignore" });
});

afterAll(() => {
  spawnSync("gpgconf", ["--homedir", gnupg, "--kill", "all"]);
  rmSync(root, { recursive: true, force: true });
});

function gpg(args: string[]): string {
  return execFileSync("gpg", ["--homedir", gnupg, "--batch", ...args], { encoding: "utf8" });
}

function buildRepo(key: string, repo: string) {
  return spawnSync(SCRIPT, [join(root, repo), deb], {
    env: { ...process.env, GNUPGHOME: gnupg, RIROZU_SIGNING_KEY: key },
    encoding: "utf8",
  });
}

/** The fingerprints of the primary keys in a published keyring. */
function published(repo: string): string[] {
  const keyring = join(root, repo, "rirozu-archive-keyring.gpg");
  const shown = execFileSync("gpg", ["--batch", "--with-colons", "--show-keys", keyring], { encoding: "utf8" });
  return [...shown.matchAll(/^pub:[^\n]*\nfpr:+([0-9A-F]{40}):/gm)].map((m) => m[1]);
}

test.each(["Rirozu Archive", "archive@invalid"])("a name two secret keys share ('%s') is refused", (name) => {
  const run = buildRepo(name, `shared-${name}`);
  expect(run.status).toBe(1);
  expect(run.stderr).toContain(`build-repo: RIROZU_SIGNING_KEY '${name}' matches 2 secret keys;`);
  for (const fingerprint of fingerprints) expect(run.stderr).toContain(`  ${fingerprint}\n`);
});

test.each([0, 1])("the fingerprint of key %i signs, and it alone is published", (which) => {
  const repo = `key-${which}`;
  const run = buildRepo(fingerprints[which], repo);
  expect(run.status, run.stderr).toBe(0);
  expect(run.stdout).toContain(`signed by ${fingerprints[which]}`);
  expect(published(repo)).toEqual([fingerprints[which]]);
});

test("a key file holding both secret keys is refused; one holding one key is used", () => {
  const both = join(root, "both.gpg");
  writeFileSync(both, execFileSync("gpg", ["--homedir", gnupg, "--batch", "--export-secret-keys"]));
  const refused = buildRepo(both, "file-both");
  expect(refused.status).toBe(1);
  expect(refused.stderr).toContain("matches 2 secret keys");
  const one = join(root, "one.gpg");
  writeFileSync(one, execFileSync("gpg", ["--homedir", gnupg, "--batch", "--export-secret-keys", fingerprints[1]]));
  const used = buildRepo(one, "file-one");
  expect(used.status, used.stderr).toBe(0);
  expect(published("file-one")).toEqual([fingerprints[1]]);
});

test("a name that matches no secret key is refused", () => {
  const run = buildRepo("nobody@invalid", "none");
  expect(run.status).toBe(1);
  expect(run.stderr).toBe("build-repo: RIROZU_SIGNING_KEY 'nobody@invalid' names no secret key\n");
});
