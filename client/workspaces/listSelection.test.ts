import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useAppStore } from '../core/state/store/appStore';
import { workspaceFields } from '../core/state/store/workspaceSlice';
import { selectFromList, selectSearchHit, switchTab } from './listSelection';
import { DIRECT_TAB, GROUPS_TAB } from './workspaceList';

const recorded = vi.hoisted(() => vi.fn(() => Promise.resolve()));
vi.mock('../notifications/usageEvents/recordUsageEvent', () => ({ recordUsageEvent: recorded }));

const state = () => useAppStore.getState();

beforeEach(() => {
  useAppStore.setState({ ...workspaceFields.defaults(), forceMessageScroll: false });
  recorded.mockClear();
});

describe('choosing a row', () => {
  it('opens it, closes the panels, requests a scroll and remembers it for the tab in the wide layout', () => {
    useAppStore.setState({ workspaceTabIndex: GROUPS_TAB, workspaceDetailsView: true, selectedWorkspaceMemberId: '5', atWorkspaceBottom: true });
    selectFromList('g1', true);
    expect(state()).toMatchObject({
      selectedWorkspaceId: 'g1',
      projectWorkspaceId: 'g1',
      dmWorkspaceId: null,
      workspaceDetailsView: false,
      selectedWorkspaceMemberId: null,
      atWorkspaceBottom: false,
      forceMessageScroll: true,
    });
    expect(recorded).toHaveBeenCalledWith('Workspace Selected', 'g1');
  });

  it('remembers nothing in the narrow layout', () => {
    selectFromList('d1', false);
    expect(state()).toMatchObject({ selectedWorkspaceId: 'd1', dmWorkspaceId: null });
  });

  it('closes the open row, or only clears a highlight in it', () => {
    useAppStore.setState({ selectedWorkspaceId: '4', selectedMessageId: 'm1' });
    selectFromList('4', true);
    expect(state()).toMatchObject({ selectedWorkspaceId: '4', selectedMessageId: null });
    selectFromList('4', true);
    expect(state().selectedWorkspaceId).toBeNull();
  });
});

describe('choosing a search result', () => {
  it('opens the workspace with the message highlighted; choosing it again clears the highlight', () => {
    selectSearchHit({ workspaceId: 'g1', messageId: 'm1' }, true);
    expect(state()).toMatchObject({ selectedWorkspaceId: 'g1', selectedMessageId: 'm1', selectedWorkspaceFileId: null });
    selectSearchHit({ workspaceId: 'g1', fileId: 'f1' }, true);
    expect(state()).toMatchObject({ selectedWorkspaceId: 'g1', selectedMessageId: null, selectedWorkspaceFileId: 'f1' });
    selectSearchHit({ workspaceId: 'g1', fileId: 'f1' }, true);
    expect(state()).toMatchObject({ selectedWorkspaceId: 'g1', selectedWorkspaceFileId: null });
  });
});

describe('switching tabs', () => {
  it.each([
    ['wide, no search: the tab remembered workspace reopens', true, false, 'd9'],
    ['wide, during a search: the selection stays', true, true, 'g1'],
    ['narrow: the selection stays', false, false, 'g1'],
  ])('%s', (_, wide, searching, selected) => {
    useAppStore.setState({ workspaceTabIndex: GROUPS_TAB, selectedWorkspaceId: 'g1', dmWorkspaceId: 'd9' });
    switchTab(DIRECT_TAB, wide, searching);
    expect(state()).toMatchObject({ workspaceTabIndex: DIRECT_TAB, selectedWorkspaceId: selected });
    expect(recorded).toHaveBeenCalledWith('Navigated to Direct Workspaces Tab', null);
  });

  it('records the groups tab by its own name', () => {
    switchTab(GROUPS_TAB, true, false);
    expect(recorded).toHaveBeenCalledWith('Navigated to Project Workspaces Tab', null);
    expect(state().selectedWorkspaceId).toBeNull();
  });
});
