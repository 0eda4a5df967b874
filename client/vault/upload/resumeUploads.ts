// After a restart: the uploads the last session left unfinished go on from the chunks the service
// lacks, when their file can still be read (a local file of the desktop host); the others are told
// to the user as not uploaded, and forgotten.
import type { OutboxEntry } from '../../core/state/outbox/journal';
import type { Outbox } from '../../core/state/outbox/outbox';
import { useAppStore } from '../../core/state/store/appStore';
import type { TransferRequest, UploadEngine } from './uploadEngine';
import { forgetUpload, UPLOAD_KIND, uploadOf, type KeptUpload } from './uploadJournal';
import type { UploadSource } from './uploadSource';

export const RESUME_TEXTS = {
  failedTitle: 'Upload Not Finished',
  notReadable: (name: string) => `"${name}" was still uploading when TALVO closed, and it cannot be read again here. Please upload it again.`,
  changed: (name: string) => `"${name}" was still uploading when TALVO closed, and it has been moved, changed or deleted since. Please upload it again.`,
  failed: (name: string) => `The upload of "${name}" could not be finished. Please upload it again.`,
} as const;

export interface ResumeDeps {
  box: Outbox;
  engine: Pick<UploadEngine, 'transfer'>;
  /** The file behind a kept path, or a rejection when it cannot be read; absent where no path can be read (a browser). */
  openPath?: (path: string) => Promise<UploadSource>;
  /** Tells the user that an upload did not finish. */
  tell(title: string, message: string): void;
  report(error: unknown, properties: Record<string, unknown>): void;
}

type Outcome = { ok: true } | { ok: false; message: string };

async function resumeOne(upload: KeptUpload, deps: ResumeDeps): Promise<Outcome> {
  const { openPath } = deps;
  if (upload.path === undefined || !openPath) return { ok: false, message: RESUME_TEXTS.notReadable(upload.name) };
  let source: UploadSource;
  try {
    source = await openPath(upload.path);
  } catch {
    return { ok: false, message: RESUME_TEXTS.changed(upload.name) };
  }
  if (source.size !== upload.size) return { ok: false, message: RESUME_TEXTS.changed(upload.name) };
  const { correlationId } = upload;
  // No token is kept: the engine asks for a fresh one.
  const request: TransferRequest = {
    uploadUrl: upload.uploadUrl,
    completeUrl: upload.completeUrl,
    file: { source, name: upload.name, type: upload.type, size: upload.size, correlationId },
    progress: {
      set: (percent) => useAppStore.getState().setUploadProgress(correlationId, { percent, uploadFile: upload }),
      remove: () => useAppStore.getState().removeUploadProgress(correlationId),
    },
    reportException: (error) => deps.report(error, { errorId: 'resumeUpload', correlationId }),
    resumed: true,
  };
  try {
    await deps.engine.transfer(request);
    return { ok: true };
  } catch {
    return { ok: false, message: RESUME_TEXTS.failed(upload.name) };
  }
}

/**
 * Watches the outbox's journal: every upload entry that no page holds (found after a restart) is
 * resumed once, then forgotten whatever the outcome. Returns the unsubscriber.
 */
export function startUploadResumes(deps: ResumeDeps): () => void {
  const { box } = deps;
  const running = new Set<number>();
  const stillKept = (entry: OutboxEntry) => box.entries(UPLOAD_KIND).some((each) => each.seq === entry.seq);

  const run = async (entry: OutboxEntry) => {
    const upload = uploadOf(entry);
    const outcome: Outcome = upload ? await resumeOne(upload, deps) : { ok: false, message: RESUME_TEXTS.failed(entry.label) };
    running.delete(entry.seq);
    // Another user's journal is loaded now: theirs is not ours to settle.
    if (!stillKept(entry)) return;
    forgetUpload(box, entry.recordId, entry.label);
    if (!outcome.ok) deps.tell(RESUME_TEXTS.failedTitle, outcome.message);
  };

  const scan = () => {
    for (const entry of box.entries(UPLOAD_KIND)) {
      if (entry.held || running.has(entry.seq)) continue;
      running.add(entry.seq);
      void run(entry);
    }
  };
  const stop = box.subscribe(() => {
    void box.ready().then(scan);
  });
  void box.ready().then(scan);
  return stop;
}
