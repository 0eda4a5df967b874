import { describe, expect, it } from 'vitest';
import { navigationDots } from './navigationIndicators';

const of = (...workspaceIds: string[]) => workspaceIds.map((workspace_id) => ({ workspace_id }));

describe('navigation dots', () => {
  it.each([
    ['nothing cached', {}, null, { workspaces: false, people: false }],
    ['unread elsewhere', { unread: of('1', '2') }, null, { workspaces: true, people: false }],
    ['only the watched workspace has unread and reactions', { unread: of('2'), reactions: of('2') }, '2', { workspaces: false, people: false }],
    ['the watched workspace and another', { unread: of('2', '3') }, '2', { workspaces: true, people: false }],
    ["member requests of the watched workspace still count", { requests: of('2') }, '2', { workspaces: true, people: false }],
    ['received invitations', { invitations: { received: of('x'), sent: [] } }, null, { workspaces: false, people: true }],
    ['only sent invitations', { invitations: { received: [], sent: of('x') } }, null, { workspaces: false, people: false }],
  ])('%s', (_, lists, watched, dots) => {
    const sources = { unread: undefined, reactions: undefined, requests: undefined, invitations: undefined, ...lists };
    expect(navigationDots(sources, { watchedWorkspaceId: watched })).toEqual(dots);
  });
});
