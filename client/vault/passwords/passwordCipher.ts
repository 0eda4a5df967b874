// The stored form of a password: the OpenSSL salted format ("Salted__", an 8-byte salt, AES-256-CBC
// with PKCS#7 padding under a key and IV from EVP_BytesToKey with MD5 and one iteration), in Base64.
// Every client reads the same entries, so the format is fixed.
import { cbc } from '@noble/ciphers/aes.js';
import { md5 } from '@noble/hashes/legacy.js';
import { settings } from '../../core/settings/settings';

const MAGIC = new TextEncoder().encode('Salted__');
const SALT_LENGTH = 8;
const KEY_LENGTH = 32;
const IV_LENGTH = 16;
const BASE64 = /^[A-Za-z0-9+/]*={0,2}$/;

export type DecryptFailure = 'no-passphrase' | 'not-base64' | 'not-salted' | 'bad-padding' | 'not-utf8';
export type DecryptResult = { ok: true; password: string } | { ok: false; failure: DecryptFailure };

/** EVP_BytesToKey(MD5, 1 iteration): D1 = MD5(pass ‖ salt), Dn = MD5(Dn−1 ‖ pass ‖ salt), until 48 bytes. */
export function deriveKeyAndIv(passphrase: string, salt: Uint8Array): { key: Uint8Array; iv: Uint8Array } {
  const secret = new Uint8Array([...new TextEncoder().encode(passphrase), ...salt]);
  const derived = new Uint8Array(KEY_LENGTH + IV_LENGTH);
  let previous = new Uint8Array(0);
  for (let filled = 0; filled < derived.length; filled += previous.length) {
    const input = new Uint8Array(previous.length + secret.length);
    input.set(previous);
    input.set(secret, previous.length);
    previous = md5(input);
    derived.set(previous.subarray(0, derived.length - filled), filled);
  }
  return { key: derived.subarray(0, KEY_LENGTH), iv: derived.subarray(KEY_LENGTH) };
}

function toBase64(bytes: Uint8Array): string {
  let binary = '';
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary);
}

/** Line breaks are allowed (OpenSSL wraps at 64 columns); anything else outside the alphabet is not. */
function fromBase64(text: string): Uint8Array | null {
  const compact = text.replace(/[\r\n]/g, '');
  if (compact.length % 4 !== 0 || !BASE64.test(compact)) return null;
  const binary = atob(compact);
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

function requirePassphrase(passphrase: string | undefined): string {
  if (!passphrase) throw new Error('PASSWORD_PUBLIC_KEY is not set');
  return passphrase;
}

/** A new salt each time: two encryptions of one password practically never give the same text. */
export function encryptPassword(password: string, passphrase: string | undefined = settings.PASSWORD_PUBLIC_KEY): string {
  const salt = crypto.getRandomValues(new Uint8Array(SALT_LENGTH));
  const { key, iv } = deriveKeyAndIv(requirePassphrase(passphrase), salt);
  const body = cbc(key, iv).encrypt(new TextEncoder().encode(password));
  const out = new Uint8Array(MAGIC.length + SALT_LENGTH + body.length);
  out.set(MAGIC);
  out.set(salt, MAGIC.length);
  out.set(body, MAGIC.length + SALT_LENGTH);
  return toBase64(out);
}

const fatalUtf8 = new TextDecoder('utf-8', { fatal: true });

/** A wrong passphrase shows as bad padding (or, by chance, invalid UTF-8); never as an exception. */
export function decryptPassword(stored: string, passphrase: string | undefined = settings.PASSWORD_PUBLIC_KEY): DecryptResult {
  if (!passphrase) return { ok: false, failure: 'no-passphrase' };
  const bytes = fromBase64(stored);
  if (bytes === null) return { ok: false, failure: 'not-base64' };
  const header = MAGIC.length + SALT_LENGTH;
  if (bytes.length < header + 16 || !MAGIC.every((b, i) => bytes[i] === b)) return { ok: false, failure: 'not-salted' };
  const { key, iv } = deriveKeyAndIv(passphrase, bytes.subarray(MAGIC.length, header));
  let plain: Uint8Array;
  try {
    plain = cbc(key, iv).decrypt(bytes.subarray(header));
  } catch {
    return { ok: false, failure: 'bad-padding' };
  }
  try {
    return { ok: true, password: fatalUtf8.decode(plain) };
  } catch {
    return { ok: false, failure: 'not-utf8' };
  }
}

/** The plain password of an entry: an absent or empty cipher is an empty password. */
export function readStoredPassword(
  stored: string | null | undefined,
  passphrase: string | undefined = settings.PASSWORD_PUBLIC_KEY,
): DecryptResult {
  return stored ? decryptPassword(stored, passphrase) : { ok: true, password: '' };
}

/** What a new or imported entry stores: an empty password is stored as null. */
export function storedPassword(password: string): string | null {
  return password === '' ? null : encryptPassword(password);
}
