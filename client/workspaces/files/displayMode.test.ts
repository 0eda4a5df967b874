import { afterEach, describe, expect, it } from 'vitest';
import { useAppStore } from '../../core/state/store/appStore';
import { useDisplayMode } from './displayMode';

afterEach(() => {
  useAppStore.setState({ selectedWorkspaceId: null });
  useDisplayMode.getState().setMode('messages');
});

describe('the open conversation’s display mode', () => {
  it('goes back to the timeline when another conversation opens, or the same one again after closing', () => {
    useAppStore.setState({ selectedWorkspaceId: 'w1' });
    useDisplayMode.getState().setMode('files');
    useAppStore.setState({ workspaceDetailsView: true });
    expect(useDisplayMode.getState().mode).toBe('files');

    useAppStore.setState({ selectedWorkspaceId: 'w2' });
    expect(useDisplayMode.getState().mode).toBe('messages');

    useDisplayMode.getState().setMode('files');
    useAppStore.setState({ selectedWorkspaceId: null });
    useAppStore.setState({ selectedWorkspaceId: 'w2' });
    expect(useDisplayMode.getState().mode).toBe('messages');
  });
});
