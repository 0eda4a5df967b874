// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { writeTokenSet } from '../../session/tokens';
import { restoreAppState, useAppStore } from './appStore';
import { MAX_SELECTED_VAULT_FILES } from './vaultSlice';

function storedAppState(state: Record<string, unknown>, version: unknown = 0) {
  localStorage.setItem('app-state', JSON.stringify({ state, version }));
}

function persisted(): Record<string, unknown> {
  return (JSON.parse(localStorage.getItem('app-state') ?? '{}') as { state: Record<string, unknown> }).state;
}

beforeEach(async () => {
  localStorage.clear();
  await restoreAppState();
});

describe('app-state restore', () => {
  it('signed in: persisted fields come back, the others keep their current values', async () => {
    writeTokenSet('a', 60, 'r');
    useAppStore.getState().setSelectedWorkspaceId('w-current');
    storedAppState({
      navIsExpanded: false,
      workspaceMessages: { w1: 'unsent text' },
      workspaceDrafts: { w1: true },
      selectedVaultFiles: [{ file_id: 'f1' }],
      selectedWorkspaceId: 'w-stored',
      vaultSearchTerm: 'stored search',
      notAField: 'planted',
    });

    await restoreAppState();

    const state = useAppStore.getState();
    expect(state.navIsExpanded).toBe(false);
    expect(state.workspaceMessages).toEqual({ w1: 'unsent text' });
    expect(state.workspaceDrafts).toEqual({ w1: true });
    expect(state.selectedVaultFiles).toEqual([{ file_id: 'f1' }]);
    expect(state.selectedWorkspaceId).toBe('w-current');
    expect(state.vaultSearchTerm).toBe('');
    expect('notAField' in state).toBe(false);
  });

  it('signed out: every slice but the device description falls back to its defaults', async () => {
    useAppStore.getState().setWorkspaceMessages({ w1: 'text of the last user' });
    useAppStore.getState().setSelectedWorkspaceId('w1');
    useAppStore.getState().setUserEventData({ deviceType: 'desktop' });
    storedAppState({ workspaceMessages: { w1: 'old' }, selectedVaultFiles: [{ file_id: 'f1' }] });

    await restoreAppState();

    const state = useAppStore.getState();
    expect(state.workspaceMessages).toEqual({});
    expect(state.selectedVaultFiles).toEqual([]);
    expect(state.selectedWorkspaceId).toBeNull();
    expect(state.userEventData).toEqual({ deviceType: 'desktop' });
    expect(persisted().workspaceMessages).toEqual({});
  });

  it.each([1, -1])('ignores a stored state of version %i', async (version) => {
    writeTokenSet('a', 60, 'r');
    useAppStore.getState().setWorkspaceTabIndex(2);
    storedAppState({ workspaceTabIndex: 5, navIsExpanded: false }, version);

    await restoreAppState();

    expect(useAppStore.getState().workspaceTabIndex).toBe(2);
    expect(persisted().workspaceTabIndex).toBe(2);
  });

  it('survives a damaged stored value and writes a sound one back', async () => {
    writeTokenSet('a', 60, 'r');
    localStorage.setItem('app-state', '{"state": oops');
    await restoreAppState();
    expect(persisted().forceMessageScroll).toBe(true);
  });

  it('writes exactly the persisted fields after a change', () => {
    useAppStore.getState().setWorkspaceAudioMessage('voice');
    useAppStore.getState().setVaultSearchTerm('not kept');
    const stored = JSON.parse(localStorage.getItem('app-state') ?? '{}') as { version: number; state: Record<string, unknown> };
    expect(stored.version).toBe(0);
    expect(stored.state.workspaceAudioMessage).toBe('voice');
    expect('vaultSearchTerm' in stored.state).toBe(false);
    expect('globalLoadingSpinnerVisible' in stored.state).toBe(false);
  });
});

describe('app-state writes', () => {
  afterEach(() => vi.restoreAllMocks());

  function countWrites() {
    const setItem = vi.spyOn(localStorage, 'setItem');
    return () => setItem.mock.calls.filter(([key]) => key === 'app-state').length;
  }

  it.each([
    ['a field that is not persisted', () => useAppStore.getState().setUploadProgress('u1', { percent: 40, uploadFile: null }), 0],
    ['a flag that is not persisted', () => useAppStore.getState().setWebsocketsInitialized(true), 0],
    ['a persisted field set to the value it holds', () => useAppStore.getState().setForceMessageScroll(true), 0],
    ['a persisted field', () => useAppStore.getState().setWorkspaceTabIndex(3), 1],
  ])('%s → %i writes', (_label, change, expected) => {
    const writes = countWrites();
    change();
    expect(writes()).toBe(expected);
  });

  it('writes the restored state back even when it equals the last write', async () => {
    useAppStore.getState().setWorkspaceTabIndex(1);
    localStorage.removeItem('app-state');
    const writes = countWrites();
    writeTokenSet('a', 60, 'r');
    await restoreAppState();
    expect(writes()).toBe(1);
    expect(persisted().workspaceTabIndex).toBe(1);
  });
});

describe('store operations', () => {
  it('keeps at most 40 selected vault files and replaces a reselected one in place', () => {
    const { selectVaultFile } = useAppStore.getState();
    for (let i = 0; i < MAX_SELECTED_VAULT_FILES + 1; i++) selectVaultFile({ file_id: `f${i}` });
    expect(useAppStore.getState().selectedVaultFiles).toHaveLength(40);

    selectVaultFile({ file_id: 'f3', name: 'renamed' });
    const files = useAppStore.getState().selectedVaultFiles;
    expect(files).toHaveLength(40);
    expect(files[3]).toEqual({ file_id: 'f3', name: 'renamed' });
  });

  it('never selects a connection and an invitation together', () => {
    const store = useAppStore.getState();
    store.setSelectedInvitationId('i1');
    store.setSelectedConnectionId('c1');
    expect(useAppStore.getState().selectedInvitationId).toBeNull();
    useAppStore.getState().setSelectedInvitationId('i2');
    expect(useAppStore.getState().selectedConnectionId).toBeNull();
  });

  it('opens the invitation dialogs when their setters get no value', () => {
    useAppStore.getState().setReceivedInvitationsModalIsOpen();
    expect(useAppStore.getState().receivedInvitationsModalIsOpen).toBe(true);
    useAppStore.getState().setReceivedInvitationsModalIsOpen(false);
    expect(useAppStore.getState().receivedInvitationsModalIsOpen).toBe(false);
  });
});
