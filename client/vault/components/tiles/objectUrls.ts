import { useCallback } from 'react';

// One object URL per blob, shared by every element that shows it. When the last one goes, the address
// is kept a while (the most recent first, up to a total size): a tile scrolled back into view gets the
// same address, which the browser has decoded already, and shows its picture in the first frame.
const KEPT_BYTES = 16 * 1024 * 1024;

const urls = new Map<Blob, { url: string; users: number }>();
// Unused addresses, the oldest first.
const kept = new Map<Blob, string>();
let keptBytes = 0;

function acquire(blob: Blob): string {
  const entry = urls.get(blob);
  if (entry) {
    entry.users += 1;
    return entry.url;
  }
  const reused = kept.get(blob);
  if (reused !== undefined) {
    kept.delete(blob);
    keptBytes -= blob.size;
  }
  const url = reused ?? URL.createObjectURL(blob);
  urls.set(blob, { url, users: 1 });
  return url;
}

function release(blob: Blob): void {
  const entry = urls.get(blob);
  if (!entry) return;
  entry.users -= 1;
  if (entry.users > 0) return;
  urls.delete(blob);
  kept.set(blob, entry.url);
  keptBytes += blob.size;
  for (const [oldest, url] of kept) {
    if (keptBytes <= KEPT_BYTES) break;
    kept.delete(oldest);
    keptBytes -= oldest.size;
    URL.revokeObjectURL(url);
  }
}

/** A ref for an image or video that shows the blob (the address holds as long as the element does). */
export function useBlobSource(blob: Blob | undefined, suffix = '') {
  return useCallback(
    (element: HTMLImageElement | HTMLVideoElement | null) => {
      if (!element || !blob) return;
      element.src = `${acquire(blob)}${suffix}`;
      return () => release(blob);
    },
    [blob, suffix],
  );
}
