// Which vault records the user has changed locally, so that a delta pull answered in the meantime
// does not put back what the user just deleted or renamed. The service may answer a pull before it
// has handled a request sent earlier, so a record counts as changed while its request is in flight
// and when its request began or settled after the pull started.

export type LocalChangeKey = `file:${string}` | `folder:${string}`;

export const fileKey = (fileId: string | number): LocalChangeKey => `file:${String(fileId)}`;
export const folderKey = (categoryId: string | number): LocalChangeKey => `folder:${String(categoryId)}`;

export class LocalChangeLog {
  private clock = 0;
  private readonly touched = new Map<LocalChangeKey, number>();
  private readonly inFlight = new Map<LocalChangeKey, number>();

  /** A point in time to compare later changes with (taken when a pull starts). */
  mark(): number {
    return this.clock;
  }

  begin(keys: readonly LocalChangeKey[]): void {
    this.clock++;
    for (const key of keys) {
      this.touched.set(key, this.clock);
      this.inFlight.set(key, (this.inFlight.get(key) ?? 0) + 1);
    }
  }

  end(keys: readonly LocalChangeKey[]): void {
    this.clock++;
    for (const key of keys) {
      this.touched.set(key, this.clock);
      const left = (this.inFlight.get(key) ?? 1) - 1;
      if (left > 0) this.inFlight.set(key, left);
      else this.inFlight.delete(key);
    }
  }

  changedSince(key: LocalChangeKey, mark: number): boolean {
    return this.inFlight.has(key) || (this.touched.get(key) ?? -1) > mark;
  }
}

/** The application's log: the local file and folder changes write to it, the delta pull reads it. */
export const localVaultChanges = new LocalChangeLog();
