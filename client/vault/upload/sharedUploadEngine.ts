// The one upload engine of the interface layer: its slots and its restart budget are shared by every
// vault and workspace upload since start. In a browser every file goes chunk by chunk through XHR.
import { inDesktopShell } from '../../core/host/host';
import { JSON_HEADERS, httpClient } from '../../core/http/httpClient';
import { outbox } from '../../core/state/outbox/appOutbox';
import { authService } from '../../identity/api/authService';
import { trackException } from '../../notifications/telemetry/telemetry';
import { showVaultToast } from '../vaultToasts';
import { hostFileSender } from './hostFileSender';
import { sourceFromPath } from './pathToFile';
import { startUploadResumes } from './resumeUploads';
import { UploadEngine } from './uploadEngine';
import { outboxTransferJournal } from './uploadJournal';
import { xhrChunkSender } from './xhrChunkSender';

/** The complete request goes through the shared client (bearer token and refresh). */
async function completeUpload(url: string): Promise<unknown> {
  return (await httpClient.put<unknown>(url, null, { headers: JSON_HEADERS })).data;
}

async function uploadStatus(url: string): Promise<unknown> {
  return (await httpClient.get<unknown>(url)).data;
}

export const uploadEngine = new UploadEngine({
  sendChunk: xhrChunkSender,
  // Files picked or dropped in the desktop window carry a host path: the host sends those itself.
  sendFile: hostFileSender,
  complete: completeUpload,
  uploadStatus,
  freshAccessToken: () => authService.getFreshAccessToken(),
  journal: outboxTransferJournal(outbox),
});

/** Goes on with the uploads the last session of the signed-in user left unfinished; returns the unsubscriber. */
export function resumeUnfinishedUploads(): () => void {
  return startUploadResumes({
    box: outbox,
    engine: uploadEngine,
    ...(inDesktopShell() ? { openPath: (path: string) => sourceFromPath(path) } : {}),
    tell: (title, message) => showVaultToast({ title, message, status: 'error', duration: 10000, closable: true }),
    report: trackException,
  });
}
