import type { MutationFunction, QueryClient, QueryFunction } from '@tanstack/react-query';
import type { MutationKeyName, QueryKeyName } from './queryKeys';

export type DefaultQueryOperations = Partial<Record<QueryKeyName, QueryFunction>>;
// Mutation variables differ per key; each owner types its own.
// eslint-disable-next-line @typescript-eslint/no-explicit-any
export type DefaultMutationOperations = Partial<Record<MutationKeyName, MutationFunction<unknown, any>>>;

/** Registers operations per key so a prefetch, refetch or resumed mutation under the key needs none of its own. */
export function registerDefaultOperations(
  client: QueryClient,
  queries: DefaultQueryOperations,
  mutations: DefaultMutationOperations = {},
): void {
  for (const [name, queryFn] of Object.entries(queries)) client.setQueryDefaults([name], { queryFn });
  for (const [name, mutationFn] of Object.entries(mutations)) client.setMutationDefaults([name], { mutationFn });
}

export function hasDefaultQuery(client: QueryClient, name: QueryKeyName): boolean {
  return client.getQueryDefaults([name]).queryFn !== undefined;
}
