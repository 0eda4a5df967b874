// The desktop facilities the interface uses, with the plain-browser behaviour where the host is absent.
import { hostBridge, type DialogFilter, type HostEvents, type TalvoHost } from './bridge';
import { baseName, openLocalFile, unreadable, type LocalFile } from './localFile';

export type { CloseRequestedEvent, DialogFilter } from './bridge';
export type { LocalFile } from './localFile';

/** True inside the desktop host (its bridge object exists). */
export function inDesktopShell(): boolean {
  return hostBridge() !== undefined;
}

function requireHost(what: string): TalvoHost {
  const host = hostBridge();
  if (!host) throw new Error(`${what} is only available in the desktop application`);
  return host;
}

/** Host rejections are plain texts; give callers an Error either way. */
function asError(reason: unknown): Error {
  return reason instanceof Error ? reason : new Error(String(reason));
}

/** Runs a host command. Outside the desktop shell there are none. */
export async function invokeHostCommand(command: string, args?: Record<string, unknown>): Promise<unknown> {
  const host = requireHost(`command ${command}`);
  try {
    return await host.invoke(command, args);
  } catch (reason) {
    throw asError(reason);
  }
}

/** Subscribes to a host event; outside the desktop shell nothing is ever delivered. */
export function listenToHost<E extends keyof HostEvents>(event: E, callback: (payload: HostEvents[E]) => unknown): () => void {
  const host = hostBridge();
  if (!host) return () => undefined;
  return host.listen(event, callback);
}

/** What the host needs to send a local file's chunks (host/BRIDGE.md, upload_file). */
export interface HostUpload {
  path: string;
  url: string;
  accessToken: string;
  fileName: string;
  type: string;
  size: number;
  chunkSize: number;
  totalChunks: number;
  identifier: string;
  /** [first, last] runs of chunk numbers the service holds already, which the host does not send. */
  storedChunks?: [number, number][];
}

/**
 * Has the host read a local file and send its chunks itself; resolves once every chunk is stored.
 * Aborting the signal cancels it (the upload then rejects "upload cancelled").
 */
export async function uploadThroughHost(upload: HostUpload, onProgress: (stored: number, sending: number) => void, signal?: AbortSignal): Promise<void> {
  const host = requireHost('uploading local files');
  const uploadId = crypto.randomUUID();
  const stop = host.listen('upload://progress', (event: HostEvents['upload://progress']) => {
    if (event.uploadId === uploadId) onProgress(event.stored, event.sending);
  });
  const cancel = () => {
    host.invoke('cancel_upload', { uploadId }).catch(() => undefined);
  };
  signal?.addEventListener('abort', cancel, { once: true });
  try {
    await host.invoke('upload_file', { uploadId, ...upload });
  } catch (reason) {
    throw asError(reason);
  } finally {
    signal?.removeEventListener('abort', cancel);
    stop();
  }
}

/** Opens a web address or folder with the system (desktop) or in a new browser window. */
export async function openExternal(target: string): Promise<void> {
  const host = hostBridge();
  if (host) {
    await host.shell.openWithSystem(target).catch((reason: unknown) => {
      throw asError(reason);
    });
    return;
  }
  window.open(target, '_blank', 'noopener,noreferrer');
}

export async function writeClipboardText(text: string): Promise<void> {
  const host = hostBridge();
  if (host) await host.shell.writeClipboardText(text);
  else await navigator.clipboard.writeText(text);
}

/**
 * Whether `clearClipboardIfUnchanged` can tell that the clipboard holds `text`: always in the desktop
 * shell, which compares it itself; in a browser only where the page may read the clipboard.
 */
export async function clipboardClearable(text: string): Promise<boolean> {
  if (hostBridge()) return true;
  try {
    return (await navigator.clipboard.readText()) === text;
  } catch {
    return false;
  }
}

/** Empties the clipboard if it still holds exactly `text`: what the user copied since stays. */
export async function clearClipboardIfUnchanged(text: string): Promise<void> {
  const host = hostBridge();
  if (host) await host.shell.clearClipboardIfUnchanged(text);
  else if ((await navigator.clipboard.readText()) === text) await navigator.clipboard.writeText('');
}

/** Asks for permission to show desktop notifications unless it is already granted. */
export async function ensureNotificationPermission(): Promise<boolean> {
  const host = hostBridge();
  if (host) {
    if (await host.shell.isNotificationPermissionGranted()) return true;
    return (await host.shell.requestNotificationPermission()) === 'granted';
  }
  if (typeof Notification === 'undefined') return false;
  if (Notification.permission === 'granted') return true;
  return (await Notification.requestPermission()) === 'granted';
}

export interface DesktopNotificationOptions {
  /**
   * Names the alert: a newer one with the same id replaces it instead of piling up, and a click on it
   * is reported by the host as "notification://action" with this id.
   */
  id?: string;
  /** Plain browser only: the picture shown with it. */
  icon?: string;
  /** Plain browser only: runs when it is clicked (the host reports clicks as an event instead). */
  onClick?: () => void;
}

/**
 * Shows a desktop notification when the permission allows it: inside the desktop shell it asks the
 * shell first and requests the permission when it is not granted; in a plain browser it is a silent
 * web notification, shown only when the permission was granted before.
 */
export async function sendDesktopNotification(title: string, body?: string, options: DesktopNotificationOptions = {}): Promise<void> {
  const host = hostBridge();
  if (host) {
    if (!(await ensureNotificationPermission())) return;
    await host.shell.sendNotification({ title, ...(body === undefined ? {} : { body }), ...(options.id === undefined ? {} : { id: options.id }) });
    return;
  }
  if (typeof Notification === 'undefined' || Notification.permission !== 'granted') return;
  const notification = new Notification(title, { body, icon: options.icon, silent: true, tag: options.id });
  const { onClick } = options;
  if (onClick) {
    notification.onclick = () => {
      window.focus();
      notification.close();
      onClick();
    };
  }
}

/** Puts the count of pending items on the application's launcher (0 hides it). Desktop shell only. */
export function setHostBadge(count: number): Promise<unknown> {
  return invokeHostCommand('set_badge', { count });
}

/** The host's operating-system name ("Linux", "Windows_NT", "Darwin"); null in a browser. */
export async function hostOsType(): Promise<string | null> {
  const host = hostBridge();
  return host ? host.shell.osType() : null;
}

export async function closeHostWindow(): Promise<void> {
  await requireHost('closing the window').shell.closeWindow();
}

export interface PickFilesOptions {
  multiple?: boolean;
  /** The desktop open dialog's filter. */
  filters?: DialogFilter[];
  /** The browser file input's accept list, e.g. "image/png, image/jpeg". */
  accept?: string;
  defaultPath?: string;
}

/**
 * A local file of the host (inside its file-system scope), read slice by slice through the local-file
 * URL: opening it looks up its size and type only.
 */
export function openHostFile(path: string): Promise<LocalFile> {
  const host = requireHost('reading local files');
  return openLocalFile(host.shell.localFileUrl(path), baseName(path));
}

/** The whole of a small local file (a profile photo); big files are read by slices (openHostFile). */
async function readWholeLocalFile(path: string): Promise<File> {
  const host = requireHost('reading local files');
  const response = await fetch(host.shell.localFileUrl(path));
  if (!response.ok) throw unreadable(baseName(path), response.status);
  const blob = await response.blob();
  return new File([blob], baseName(path), { type: blob.type });
}

function pickWithInput(options: PickFilesOptions): Promise<File[]> {
  return new Promise((resolve) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.hidden = true;
    input.multiple = options.multiple ?? false;
    if (options.accept) input.accept = options.accept;
    input.addEventListener('change', () => {
      resolve(Array.from(input.files ?? []));
      input.remove();
    });
    input.addEventListener('cancel', () => {
      resolve([]);
      input.remove();
    });
    document.body.append(input);
    input.click();
  });
}

/**
 * Lets the user choose files: the native open dialog in the desktop shell, a file input elsewhere. In
 * the desktop shell the chosen files are read whole: for small files only.
 */
export async function pickFiles(options: PickFilesOptions = {}): Promise<File[]> {
  const host = hostBridge();
  if (!host) return pickWithInput(options);
  const chosen = await host.shell.openDialog({
    defaultPath: options.defaultPath ?? '.',
    multiple: options.multiple ?? false,
    ...(options.filters ? { filters: options.filters } : {}),
  });
  if (chosen === null) return [];
  const paths = Array.isArray(chosen) ? chosen : [chosen];
  return Promise.all(paths.map(readWholeLocalFile));
}

/** The shell facilities that only exist on the desktop (dialogs and known folders). */
export function desktopShell() {
  return requireHost('the desktop shell').shell;
}
