import { QueryClient } from '@tanstack/react-query';
import { describe, expect, it } from 'vitest';
import { queryKeys } from '../core/state/queryKeys';
import { workspaceListLoader } from './api/workspaceListLoad';
import type { WorkspaceService } from './api/workspaceService';
import { workspaceHubHandlers } from './realtime/workspaceHubEvents';
import type { Workspace } from './workspaceRecords';

const me = { user_id: 'u1', first_name: 'Ada', last_name: 'Byron', mobile_number: '' };
const team: Workspace = { workspace_id: 'w1', name: 'Team', primary_user: me };
const news: Workspace = { workspace_id: 'w2', name: 'News', primary_user: { user_id: 'u9', first_name: 'Cy', last_name: 'Reed' } };

/**
 * The services' list as it stands, and list loads answered only when the test says so, each with
 * the list as it stood when the load reached the services.
 */
function setUp(initial: Workspace[] | undefined) {
  let atServices = initial ?? [];
  const answers: (() => void)[] = [];
  const service = {
    getWorkspaces: () => {
      const snapshot = atServices;
      return new Promise<Workspace[]>((resolve) => answers.push(() => resolve(snapshot)));
    },
  } as unknown as WorkspaceService;
  const client = new QueryClient({ defaultOptions: { queries: { retry: false, gcTime: Infinity } } });
  client.setQueryData(queryKeys.getMyUserProfile(), me);
  client.setQueryDefaults(['getWorkspaces'], { queryFn: workspaceListLoader(client, service), staleTime: 0 });
  if (initial) client.setQueryData(queryKeys.getWorkspaces(), initial);
  const handlers = workspaceHubHandlers(client);
  const names = () => client.getQueryData<Workspace[]>(queryKeys.getWorkspaces())?.map((w) => w.name);
  /** Answers the loads in the order they reached the services until none is waiting. */
  const settle = async () => {
    for (;;) {
      await new Promise((resolve) => setTimeout(resolve, 0));
      const answer = answers.shift();
      if (!answer) return;
      answer();
    }
  };
  const change = (list: Workspace[]) => (atServices = list);
  return { client, handlers, names, settle, change };
}

describe('the workspace list and a load already on its way when an event lands', () => {
  const cases: { name: string; event: string; payload: unknown; after: Workspace[]; shows: (string | undefined)[] }[] = [
    { name: 'an added group stays listed', event: 'added-to-workspace', payload: news, after: [team, news], shows: ['News', 'Team'] },
    { name: 'a created group stays listed', event: 'new-workspace', payload: news, after: [team, news], shows: ['News', 'Team'] },
    { name: 'a group one was removed from stays gone', event: 'removed-from-workspace', payload: { workspace_id: 'w1' }, after: [], shows: [] },
    { name: 'a rename stays', event: 'workspace-name-updated', payload: { workspace_id: 'w1', name: 'Crew' }, after: [{ ...team, name: 'Crew' }], shows: ['Crew'] },
  ];

  it.each(cases)('$name, though the load was answered before the change', async ({ event, payload, after, shows }) => {
    const { client, handlers, names, settle, change } = setUp([team]);
    void client.refetchQueries({ queryKey: queryKeys.getWorkspaces(), exact: true });
    // The services make the change and announce it while the load's older answer is still on its way.
    change(after);
    handlers[event]?.(payload);
    expect(names()).toEqual(shows);
    await settle();
    expect(names()?.sort()).toEqual([...shows].sort());
  });

  it('a group added during the first load, with nothing listed yet, is listed once that load is done', async () => {
    const { client, handlers, names, settle, change } = setUp(undefined);
    void client.prefetchQuery({ queryKey: queryKeys.getWorkspaces() });
    change([news]);
    handlers['added-to-workspace']?.(news);
    await settle();
    expect(names()).toEqual(['News']);
  });

  it('without a load on its way an event asks the services nothing', async () => {
    const { client, handlers, names, settle, change } = setUp([team]);
    change([team, news]);
    handlers['added-to-workspace']?.(news);
    await settle();
    expect(names()).toEqual(['News', 'Team']);
    expect(client.getQueryCache().find({ queryKey: queryKeys.getWorkspaces(), exact: true })?.state.dataUpdateCount).toBe(2);
  });
});
