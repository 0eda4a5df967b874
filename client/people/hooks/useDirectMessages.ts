import { useQueryClient } from '@tanstack/react-query';
import { useCallback } from 'react';
import { useLocation, useNavigate } from 'react-router-dom';
import { openExternal } from '../../core/host/host';
import { settings } from '../../core/settings/settings';
import { useLayoutMode } from '../../core/ui/useLayoutMode';
import { USAGE_EVENTS } from '../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../notifications/usageEvents/recordUsageEvent';
import type { Workspace } from '../../workspaces/workspaceRecords';
import { findSupportWorkspace, openDirectWorkspace } from '../directWorkspace';
import { connectionWorkspace, findWorkspaceAfterRefetch } from '../peopleActions';

/** Opens a direct conversation on "/workspaces", `selectAfterMs` after the page change. */
export function useOpenDirectWorkspace(): (workspace: Workspace, selectAfterMs: number) => void {
  const client = useQueryClient();
  const navigate = useNavigate();
  const wide = useLayoutMode() === 'wide';
  return useCallback(
    (workspace, selectAfterMs) => openDirectWorkspace(client, workspace, { navigate: (path) => void navigate(path), wide, selectAfterMs }),
    [client, navigate, wide],
  );
}

/**
 * "Go to Direct Messages" for a connection: recorded with the tab it was pressed on, then its
 * conversation opens (`selectAfterMs` after the page change).
 */
export function useGoToDirectMessages(): (person: { user_id: string; connection_id: string | number }, selectAfterMs: number) => void {
  const client = useQueryClient();
  const open = useOpenDirectWorkspace();
  const { pathname } = useLocation();
  const onPeople = pathname.includes('/people');
  return useCallback(
    (person, selectAfterMs) => {
      void recordUsageEvent(
        onPeople ? USAGE_EVENTS.members.CLICKED_GO_TO_DM_FROM_PROFILE_PEOPLE : USAGE_EVENTS.workspaces.CLICKED_GO_TO_DM_FROM_PROFILE_WORKSPACES,
        `user_id: ${person.user_id}`,
      );
      void connectionWorkspace(client, person.connection_id).then((workspace) => {
        if (workspace) open(workspace, selectAfterMs);
      });
    },
    [client, open, onPeople],
  );
}

const SUPPORT_SELECT_AFTER_MS = 300;

/** "Request Support": the conversation with the support account, or the contact page without one. */
export function useRequestSupport(): () => void {
  const client = useQueryClient();
  const open = useOpenDirectWorkspace();
  const wide = useLayoutMode() === 'wide';
  return useCallback(() => {
    void findWorkspaceAfterRefetch(client, findSupportWorkspace).then((workspace) => {
      if (workspace) open(workspace, wide ? SUPPORT_SELECT_AFTER_MS : 0);
      else if (settings.CONTACT_US_URL) void openExternal(settings.CONTACT_US_URL).catch(() => undefined);
    });
  }, [client, open, wide]);
}
