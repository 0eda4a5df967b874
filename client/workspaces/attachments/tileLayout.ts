// How a message lays out its file attachments: at most five tiles, sized by how many there are.
export const MAX_TILES = 5;
export const WIDE_TILE_BASE = 160;
export const NARROW_TILE_BASE = 128;

export interface TileLayout {
  /** The side of each shown tile, in pixels, in attachment order. */
  sizes: number[];
  /** Files beyond the fifth, counted on the fifth tile as "+n" (0 when all are shown). */
  hidden: number;
}

/** Pure. With base b: one file 2b + 2; two or four b each; three (2b − 2) / 3, (2b − 2) / 3, (4b + 2) / 3; more, b, b and then (2b − 2) / 3. */
export function tileLayout(count: number, base: number = WIDE_TILE_BASE): TileLayout {
  const small = (2 * base - 2) / 3;
  const shown = Math.min(Math.max(count, 0), MAX_TILES);
  let sizes: number[];
  if (shown === 0) sizes = [];
  else if (shown === 1) sizes = [2 * base + 2];
  else if (shown === 2 || shown === 4) sizes = Array<number>(shown).fill(base);
  else if (shown === 3) sizes = [small, small, (4 * base + 2) / 3];
  else sizes = [base, base, ...Array<number>(shown - 2).fill(small)];
  return { sizes, hidden: Math.max(count - MAX_TILES, 0) };
}

/**
 * Pure. The combined upload percent of the files under the "+n" tile, weighted by size; undefined when
 * none of them is uploading or all are done. A file without a progress entry counts as uploaded.
 */
export function hiddenUploadPercent(
  files: readonly { size?: number; correlation_id?: string }[],
  percentOf: (correlationId: string) => number | undefined,
): number | undefined {
  let total = 0;
  let sent = 0;
  let uploading = false;
  for (const file of files) {
    const size = Math.max(Number(file.size) || 0, 0);
    const percent = file.correlation_id === undefined ? undefined : percentOf(file.correlation_id);
    if (percent !== undefined) uploading = true;
    total += size;
    sent += (size * (percent ?? 100)) / 100;
  }
  if (!uploading) return undefined;
  const combined = total > 0 ? Math.floor((100 * sent) / total) : 0;
  return combined >= 100 ? undefined : combined;
}
