// Choosing the file to import: the desktop open dialog (read through the local-file URL after its
// size is known), or a file input in a plain browser.
import { desktopShell, inDesktopShell, openHostFile, pickFiles } from '../../core/host/host';
import { MAX_IMPORT_BYTES, readImportFile, TOO_LARGE, type ImportResult } from './passwordImport';

const EXTENSIONS = ['csv', 'xls', 'xlsx'];

async function chosenFile(): Promise<{ name: string; size: number; bytes: () => Promise<ArrayBuffer> } | null> {
  if (!inDesktopShell()) {
    const [file] = await pickFiles({ accept: EXTENSIONS.map((e) => `.${e}`).join(',') });
    return file ? { name: file.name, size: file.size, bytes: () => file.arrayBuffer() } : null;
  }
  const chosen = await desktopShell().openDialog({
    defaultPath: '.',
    multiple: false,
    filters: [{ name: 'Passwords', extensions: EXTENSIONS }],
  });
  const path = Array.isArray(chosen) ? chosen[0] : chosen;
  if (!path) return null;
  const file = await openHostFile(path);
  return { name: path, size: file.size, bytes: async () => (await file.slice(0, file.size)).arrayBuffer() };
}

/** The entries of the chosen file; null when the choice was cancelled. A file that cannot be read fails. */
export async function importFromChosenFile(): Promise<ImportResult | null> {
  const file = await chosenFile();
  if (!file) return null;
  if (file.size > MAX_IMPORT_BYTES) return { ok: false, reason: TOO_LARGE };
  return readImportFile(file.name, new Uint8Array(await file.bytes()));
}
