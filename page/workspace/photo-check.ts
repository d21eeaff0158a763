// The menu photo is checked in the page before anything is sent: a file chooser's filter only hides files, and a
// drop or a paste brings whatever the user had. The type is read from the file's first bytes, not its name.

export type PhotoType = "image/jpeg" | "image/png" | "image/webp";

/** Why a file is not taken as the menu photo. */
export type PhotoProblem = "empty" | "unreadable" | "tooLarge" | "notImage";

/** The largest photo the service takes (it answers 413 above it). */
export const PHOTO_MAX_BYTES = 8 * 1024 * 1024;

/** Bytes enough for every signature below. */
const SIGNATURE_BYTES = 12;

const startsWith = (bytes: Uint8Array, signature: readonly number[], at = 0) =>
  bytes.length >= at + signature.length && signature.every((byte, i) => bytes[at + i] === byte);

const ascii = (text: string) => [...text].map((c) => c.charCodeAt(0));

/** The image type whose signature `bytes` start with; null for any other content. */
export function photoTypeOf(bytes: Uint8Array): PhotoType | null {
  if (startsWith(bytes, [0xff, 0xd8, 0xff])) return "image/jpeg";
  if (startsWith(bytes, [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])) return "image/png";
  if (startsWith(bytes, ascii("RIFF")) && startsWith(bytes, ascii("WEBP"), 8)) return "image/webp";
  return null;
}

export type PhotoCheck = { ok: true; photo: File } | { ok: false; problem: PhotoProblem };

/**
 * Checks `file` as a menu photo. A good one comes back typed by its content (the service reads the declared
 * type), under its own name, or under a made-up one when it has none (a pasted image).
 */
export async function checkPhoto(file: File): Promise<PhotoCheck> {
  if (file.size === 0) return { ok: false, problem: "empty" };
  if (file.size > PHOTO_MAX_BYTES) return { ok: false, problem: "tooLarge" };
  let head: Uint8Array;
  try {
    head = new Uint8Array(await file.slice(0, SIGNATURE_BYTES).arrayBuffer());
  } catch {
    // Gone since it was chosen, or not a file that can be read (a folder, a name that does not exist).
    return { ok: false, problem: "unreadable" };
  }
  if (head.length === 0) return { ok: false, problem: "unreadable" };
  const type = photoTypeOf(head);
  if (type === null) return { ok: false, problem: "notImage" };
  if (file.type === type && file.name !== "") return { ok: true, photo: file };
  const name = file.name !== "" ? file.name : `photo.${type.slice("image/".length)}`;
  return { ok: true, photo: new File([file], name, { type, lastModified: file.lastModified }) };
}

/** The first file of a drop or a paste: a file itself, or an image the clipboard holds as data. */
export function firstFileOf(data: DataTransfer | null): File | null {
  if (data === null) return null;
  if (data.files.length > 0) return data.files[0]!;
  for (const item of Array.from(data.items)) {
    if (item.kind === "file") {
      const file = item.getAsFile();
      if (file !== null) return file;
    }
  }
  return null;
}
