// One query observer per key for every component reading it. A timeline mounts several avatars a
// frame, most of the same one or two people: they share one watch of each photo and of the own
// profile instead of each building, subscribing and tearing down observers of its own.
import { hashKey, QueryObserver, type QueryClient, type QueryKey, type QueryObserverOptions, type QueryState } from '@tanstack/react-query';
import { useSyncExternalStore } from 'react';

export type SharedQueryOptions<T, K extends QueryKey> = QueryObserverOptions<T, Error, T, T, K> & { queryKey: K };

interface Watch {
  subscribe: (listener: () => void) => () => void;
}

const watches = new WeakMap<QueryClient, Map<string, Watch>>();

/** The watch of one key: an observer with the first reader's options, from the first reader to the last. */
function watchOf<T, K extends QueryKey>(client: QueryClient, options: SharedQueryOptions<T, K>): Watch {
  let byKey = watches.get(client);
  if (!byKey) {
    byKey = new Map();
    watches.set(client, byKey);
  }
  const hash = hashKey(options.queryKey);
  const existing = byKey.get(hash);
  if (existing) return existing;
  const listeners = new Set<() => void>();
  let stop: (() => void) | undefined;
  const watch: Watch = {
    subscribe: (listener) => {
      listeners.add(listener);
      stop ??= new QueryObserver(client, options).subscribe(() => listeners.forEach((l) => l()));
      return () => {
        listeners.delete(listener);
        if (listeners.size > 0) return;
        stop?.();
        stop = undefined;
      };
    },
  };
  byKey.set(hash, watch);
  return watch;
}

/**
 * The cached state of `options.queryKey`, kept fetched by one shared observer while anything reads
 * it; undefined before the first fetch. Every reader of a key must pass the same options.
 */
export function useSharedQueryState<T, K extends QueryKey>(client: QueryClient, options: SharedQueryOptions<T, K>): QueryState<T, Error> | undefined {
  const watch = watchOf(client, options);
  return useSyncExternalStore(watch.subscribe, () => client.getQueryState<T, Error>(options.queryKey));
}
