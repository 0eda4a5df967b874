// What ownership, read-only and archived state allow in a conversation. Ids compare as text.
import { isArchived, isNotesToSelf, isOwnedBy } from '../workspaceList';
import type { Workspace } from '../workspaceRecords';

export interface MembershipRules {
  /** The signed-in user owns it (groups and direct conversations alike). */
  owner: boolean;
  /** The composer and the message action menu show. */
  acceptsPosts: boolean;
  /** Other members of a read-only group see only the owner listed. */
  ownerOnlyList: boolean;
  /** "Add member" shows (disabled while offline). */
  addMemberOffered: boolean;
  /** "Edit Workspace Name" and "Upload Profile Photo". */
  renameOffered: boolean;
  /** The requests bar, accepting, declining, removing members and deleting the group. */
  ownerControls: boolean;
  leaveOffered: boolean;
  hideOffered: boolean;
}

/** Read-only groups take posts from their owner only; otherwise nobody posts once it is archived. */
export function acceptsPosts(workspace: Workspace, ownUserId: string | undefined): boolean {
  if (workspace.read_only) return isOwnedBy(workspace, ownUserId);
  return !isArchived(workspace);
}

export function membershipRules(workspace: Workspace, ownUserId: string | undefined, online: boolean): MembershipRules {
  const group = !workspace.is_direct;
  const owner = isOwnedBy(workspace, ownUserId);
  return {
    owner,
    acceptsPosts: acceptsPosts(workspace, ownUserId),
    ownerOnlyList: Boolean(workspace.read_only) && !owner,
    addMemberOffered: group && !isArchived(workspace),
    renameOffered: group && owner && online,
    ownerControls: group && owner,
    leaveOffered: group && !owner,
    hideOffered: !group && !isNotesToSelf(workspace, ownUserId),
  };
}

export type HeaderActionKind = 'remove-member' | 'delete-group' | 'leave-group' | 'hide-conversation';

export interface HeaderAction {
  kind: HeaderActionKind;
  label: string;
}

const LABELS: Record<HeaderActionKind, { wide: string; narrow: string }> = {
  'remove-member': { wide: 'Remove member', narrow: 'Remove' },
  'delete-group': { wide: 'Delete group', narrow: 'Delete' },
  'leave-group': { wide: 'Leave group', narrow: 'Leave' },
  'hide-conversation': { wide: 'Hide conversation', narrow: 'Hide' },
};

/**
 * The right-hand action of the details header. `profileOf`: the member whose profile is open
 * (`self` when it is the user's own), or undefined in the details themselves.
 */
export function headerAction(
  workspace: Workspace,
  rules: MembershipRules,
  { wide, profileOf }: { wide: boolean; profileOf?: { self: boolean } },
): HeaderAction | undefined {
  let kind: HeaderActionKind | undefined;
  if (profileOf) kind = rules.ownerControls && !profileOf.self ? 'remove-member' : undefined;
  else if (!workspace.is_direct) kind = rules.owner ? 'delete-group' : 'leave-group';
  else if (rules.hideOffered) kind = 'hide-conversation';
  return kind && { kind, label: wide ? LABELS[kind].wide : LABELS[kind].narrow };
}

/** The bar under the header of a group the user owns, while members wait for approval. */
export function requestsBarText(rules: MembershipRules, pendingCount: number): string | undefined {
  return rules.ownerControls && pendingCount > 0 ? `(${pendingCount}) New group members requested` : undefined;
}
