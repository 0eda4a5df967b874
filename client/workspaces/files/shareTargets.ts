// Where "Share in TALVO", "Share Note" and "Share Password" may send items: the rules and the order
// of the target list.
import { byActivity, byRecency, displayName, isArchived, type ConnectionDates } from '../workspaceList';
import { sameId } from '../../vault/vaultRecords';
import type { Workspace } from '../workspaceRecords';

export const SHARE_TABS = ['Direct Messages', 'Groups'] as const;
export type ShareTab = (typeof SHARE_TABS)[number];

/** A connection as far as the rules read it. */
export interface TargetConnection extends ConnectionDates {
  user_id?: string | number | null;
}

export interface ShareTargetInput {
  connections: readonly TargetConnection[];
  ownUserId: string | undefined;
  /** The open workspace when the dialog is opened from the Workspaces page; it is no target. */
  excludedWorkspaceId?: string | null;
}

const NO_ACTIVITY = { unread: [], newReactions: [], pendingRequests: [] };

/** A direct conversation is a target only with a connection, or alone with oneself. */
function withConnection(workspace: Workspace, connections: readonly TargetConnection[]): boolean {
  if (Number(workspace.member_count) === 1) return true;
  const other = workspace.avatar_info?.user_id;
  return connections.some((c) => sameId(c.connection_id, workspace.connection_id) || (other !== undefined && sameId(c.user_id, other)));
}

/** Every workspace items may be shared into, in the dialog's order (hidden conversations included). */
export function shareTargets(list: readonly Workspace[], input: ShareTargetInput): Workspace[] {
  const allowed = list.filter(
    (w) =>
      !isArchived(w) &&
      !w.read_only &&
      !(w.is_direct && !withConnection(w, input.connections)) &&
      !sameId(w.workspace_id, input.excludedWorkspaceId ?? undefined),
  );
  const ordered = byActivity(allowed, NO_ACTIVITY);
  const direct = byRecency(
    ordered.filter((w) => w.is_direct),
    input.connections,
  );
  return [...direct, ...ordered.filter((w) => !w.is_direct)];
}

/** One tab's targets, narrowed by the search box (display name or name, any case). */
export function targetsInTab(targets: readonly Workspace[], tab: ShareTab, term: string, ownUserId: string | undefined): Workspace[] {
  const needle = term.trim().toLowerCase();
  return targets.filter((w) => {
    if (Boolean(w.is_direct) !== (tab === 'Direct Messages')) return false;
    if (needle === '') return true;
    return displayName(w, ownUserId).toLowerCase().includes(needle) || (w.name ?? '').toLowerCase().includes(needle);
  });
}

/** A workspace file may be shared on only when the user has another workspace to put it in. */
export function offersWorkspaceShare(list: readonly Workspace[]): boolean {
  return list.length > 1;
}
