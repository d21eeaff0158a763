import { describe, expect, it } from "vitest";
import { checkPhoto, PHOTO_MAX_BYTES, photoTypeOf } from "./photo-check";

const bytes = (...parts: (number[] | string)[]) =>
  new Uint8Array(parts.flatMap((p) => (typeof p === "string" ? [...p].map((c) => c.charCodeAt(0)) : p)));

const JPEG = bytes([0xff, 0xd8, 0xff, 0xe0], "\0\x10JFIF");
const PNG = bytes([0x89], "PNG\r\n\x1a\n", "\0\0\0\x0dIHDR");
const WEBP = bytes("RIFF", [0x24, 0, 0, 0], "WEBPVP8 ");

describe("photoTypeOf", () => {
  it.each([
    ["a JPEG", JPEG, "image/jpeg"],
    ["a PNG", PNG, "image/png"],
    ["a WebP", WEBP, "image/webp"],
    ["a GIF", bytes("GIF89a\x01\0\x01\0"), null],
    ["a RIFF file that is no WebP (a WAV)", bytes("RIFF", [0x24, 0, 0, 0], "WAVEfmt "), null],
    ["a PNG signature cut short", PNG.slice(0, 6), null],
    ["text", bytes("%PDF-1.7 hello"), null],
    ["nothing", bytes(), null],
  ])("%s", (_, content, type) => {
    expect(photoTypeOf(content)).toBe(type);
  });
});

describe("checkPhoto", () => {
  it("types a photo by its content, whatever its name or declared type says", async () => {
    const check = await checkPhoto(new File([PNG], "menu.jpg", { type: "image/jpeg" }));
    expect(check.ok && check.photo.type).toBe("image/png");
    expect(check.ok && check.photo.name).toBe("menu.jpg");
    expect(check.ok && new Uint8Array(await check.photo.arrayBuffer())).toEqual(PNG);
  });

  it("keeps a well-declared photo as it is, and names a nameless one by its type", async () => {
    const file = new File([WEBP], "karte.webp", { type: "image/webp" });
    expect(await checkPhoto(file)).toEqual({ ok: true, photo: file });
    const pasted = await checkPhoto(new File([JPEG], "", { type: "" }));
    expect(pasted.ok && [pasted.photo.name, pasted.photo.type]).toEqual(["photo.jpeg", "image/jpeg"]);
  });

  it.each([
    ["an empty file (a name the chooser made up)", new File([], "menu."), "empty"],
    ["a GIF named as a JPEG", new File([bytes("GIF89a\x01\0\x01\0")], "menu.jpg", { type: "image/jpeg" }), "notImage"],
    ["a file over the limit", new File([JPEG, new Uint8Array(PHOTO_MAX_BYTES)], "big.jpg"), "tooLarge"],
  ])("refuses %s", async (_, file, problem) => {
    expect(await checkPhoto(file)).toEqual({ ok: false, problem });
  });

  it("refuses a file that cannot be read", async () => {
    const file = new File([JPEG], "gone.jpg", { type: "image/jpeg" });
    file.slice = () => ({ arrayBuffer: () => Promise.reject(new DOMException("gone", "NotReadableError")) }) as Blob;
    expect(await checkPhoto(file)).toEqual({ ok: false, problem: "unreadable" });
  });

  it("takes a file of exactly the limit", async () => {
    const file = new File([JPEG, new Uint8Array(PHOTO_MAX_BYTES - JPEG.length)], "max.jpg", { type: "image/jpeg" });
    expect((await checkPhoto(file)).ok).toBe(true);
  });
});
