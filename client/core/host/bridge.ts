// The contract of the desktop host's injected object (host/BRIDGE.md). Only core/host touches it.

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface TalvoShell {
  saveDialog(options: { defaultPath?: string; title?: string }): Promise<string | null>;
  openDialog(options: {
    defaultPath?: string;
    multiple?: boolean;
    filters?: DialogFilter[];
    title?: string;
  }): Promise<string | string[] | null>;
  confirmDialog(message: string, options?: { title?: string; kind?: 'info' | 'warning' | 'error' }): Promise<boolean>;
  downloadDir(): Promise<string>;
  desktopDir(): Promise<string>;
  dirname(path: string): Promise<string>;
  openWithSystem(target: string): Promise<null>;
  writeClipboardText(text: string): Promise<null>;
  /** Empties the clipboard if it still holds exactly `text`; true when it did. */
  clearClipboardIfUnchanged(text: string): Promise<boolean>;
  isNotificationPermissionGranted(): Promise<boolean>;
  requestNotificationPermission(): Promise<string>;
  sendNotification(options: { title: string; body?: string; id?: string }): Promise<null>;
  localFileUrl(path: string): string;
  osType(): Promise<string>;
  closeWindow(): Promise<void>;
}

export interface CloseRequestedEvent {
  preventDefault(): void;
}

export interface HostEvents {
  'download://progress': { progress: number; total: number };
  /** Bytes of an upload_file's chunks stored, and of its unanswered chunks sent so far. */
  'upload://progress': { uploadId: string; stored: number; sending: number; total: number };
  'window://file-drop': string[];
  'window://focus-changed': boolean;
  'window://close-requested': CloseRequestedEvent;
  /** A desktop alert sent with an id was clicked; the window has been raised. */
  'notification://action': { id: string };
}

export interface TalvoHost {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, callback: (payload: never) => unknown): () => void;
  shell: TalvoShell;
}

declare global {
  interface Window {
    __TALVO_HOST__?: TalvoHost;
  }
}

export function hostBridge(): TalvoHost | undefined {
  return typeof window === 'undefined' ? undefined : window.__TALVO_HOST__;
}
