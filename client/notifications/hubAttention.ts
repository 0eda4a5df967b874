// What needs the user's attention in the hub's events: the alerts they raise and the count sources
// they make stale, around the subsystems' own handlers of the same events (one handler per name).
import type { QueryClient } from '@tanstack/react-query';
import { useAppStore } from '../core/state/store/appStore';
import { ownUserId } from '../identity/api/myUserProfileQuery';
import { cachedWorkspaces } from '../workspaces/workspaceListCache';
import { idText } from '../workspaces/workspaceRecords';
import { ALERTING_EVENTS, alertFor, type AlertContext, type AlertSpec } from './alerts/alertTable';
import { BADGE_TRIGGER_EVENTS, badgeRefetchesFor, refetchLists } from './badge/badgeTriggers';

type Handler = (payload: unknown) => void;

export function alertContext(client: QueryClient): AlertContext {
  return {
    ownUserId: ownUserId(client),
    windowActive: useAppStore.getState().appIsActive,
    workspace: (id, options) => {
      const wanted = idText(id);
      if (wanted === undefined) return undefined;
      return cachedWorkspaces(client)?.find((w) => String(w.workspace_id) === wanted && (options?.includeHidden || !w.hidden));
    },
  };
}

/**
 * The handlers with attention added: the alert is judged on the cache as the event found it, the
 * subsystem's handler applies the event, then the stale count sources are refetched and the alert raised.
 * The alerts of these events are raised here only, from the alert table.
 */
export function withAttention(
  client: QueryClient,
  handlers: Record<string, Handler>,
  raise: (alert: AlertSpec) => void,
): Record<string, Handler> {
  const names = new Set([...Object.keys(handlers), ...ALERTING_EVENTS, ...BADGE_TRIGGER_EVENTS]);
  const combined: Record<string, Handler> = {};
  for (const name of names) {
    const own = handlers[name];
    combined[name] = (payload) => {
      const context = alertContext(client);
      const alert = alertFor(name, payload, context);
      const stale = badgeRefetchesFor(name, payload, context);
      own?.(payload);
      refetchLists(client, stale);
      if (alert) raise(alert);
    };
  }
  return combined;
}
