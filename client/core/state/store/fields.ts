// Helpers that give every store field a setter replacing it, and say which fields are persisted.

type SetState<S> = (partial: Partial<S>) => void;

export type Setters<T> = {
  [K in keyof T & string as `set${Capitalize<K>}`]: (value: T[K]) => void;
};

export function settersFor<T extends object>(fields: T, set: SetState<T>): Setters<T> {
  const setters: Record<string, (value: unknown) => void> = {};
  for (const key of Object.keys(fields)) {
    setters[`set${key.charAt(0).toUpperCase()}${key.slice(1)}`] = (value) => set({ [key]: value } as Partial<T>);
  }
  return setters as Setters<T>;
}

/** The record without the entry under `key` (a new object; the record itself is left alone). */
export function withoutKey<V>(record: Record<string, V>, key: string): Record<string, V> {
  const { [key]: _removed, ...rest } = record;
  return rest;
}

/** A slice's fields: their defaults and whether each is written to `app-state`. */
export interface SliceFields<T extends object> {
  defaults: () => T;
  persisted: readonly (keyof T & string)[];
}
