// Rules of the file viewer that do not need a screen.
import { isClientMadeId } from '../../fileIds';
import { ACTIONABLE_STATUS_ID, type VaultFile } from '../../vaultRecords';

/** After deleting the file at `index` of `count`: the next one, the previous one when it was last, or none. */
export function indexAfterDelete(count: number, index: number): number | null {
  if (count <= 1) return null;
  return index >= count - 1 ? count - 2 : index;
}

/** `download://progress` as a whole percentage. */
export function downloadPercent(progress: number, total: number): number {
  if (!(total > 0)) return 100;
  return Math.min(100, Math.max(0, Math.round((100 * progress) / total)));
}

/** The actions menu is off for files still uploading or not available, and for an empty selection. */
export function actionsDisabled(current: VaultFile | undefined, selection: { enabled: boolean; count: number }): boolean {
  if (selection.enabled) return selection.count === 0;
  if (!current) return true;
  return isClientMadeId(current.file_id) || current.status?.status_id !== ACTIONABLE_STATUS_ID;
}

/** The three small slides around the current one (null where the list ends). */
export function stripWindow(count: number, index: number): (number | null)[] {
  return [index - 1, index, index + 1].map((i) => (i >= 0 && i < count ? i : null));
}

export type ViewerKeyAction = 'close' | 'previous' | 'next' | null;

export interface ViewerKeyState {
  /** A dialog of the viewer or its Actions menu is open: the keys are theirs. */
  blocked: boolean;
  narrow: boolean;
  count: number;
  index: number;
}

/** Escape closes; Left and Right step outside the narrow layout when there is somewhere to go. */
export function viewerKeyAction(key: string, { blocked, narrow, count, index }: ViewerKeyState): ViewerKeyAction {
  if (blocked) return null;
  if (key === 'Escape') return 'close';
  if (narrow || count < 2) return null;
  if (key === 'ArrowLeft' && index > 0) return 'previous';
  if (key === 'ArrowRight' && index < count - 1) return 'next';
  return null;
}
