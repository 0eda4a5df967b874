import { Box, Indicator, Text, UnstyledButton } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import { useLocation, useNavigate } from 'react-router-dom';
import { useNavigationIndicators } from '../notifications/navigationIndicators';
import { USAGE_EVENTS } from '../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../notifications/usageEvents/recordUsageEvent';
import { CLIENT_VERSION } from '../core/settings/settings';
import { queryKeys } from '../core/state/queryKeys';
import { useAppStore } from '../core/state/store/appStore';
import { ConnectionsIcon, Logo, MessagesIcon, ProfileIcon, VaultIcon } from '../core/ui/icons';
import {
  NAV_COLLAPSED_WIDTH,
  NAV_EXPANDED_WIDTH,
  NAV_TOGGLE_STRIP_WIDTH,
  NAVIGATION_ITEMS,
  type NavigationItem,
} from './navigationItems';

const ICONS: Record<NavigationItem['path'], () => ReactNode> = {
  '/workspaces': MessagesIcon,
  '/people': ConnectionsIcon,
  '/vault': VaultIcon,
  '/profile': ProfileIcon,
};

function useNavigateTo() {
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const queryClient = useQueryClient();
  const setPeopleScreenTabIndex = useAppStore((s) => s.setPeopleScreenTabIndex);
  return (path: NavigationItem['path']) => {
    if (path === pathname) return;
    if (path === '/people') {
      const invitations = queryClient.getQueryData<{ received?: unknown[] }>(queryKeys.getInvitations());
      if (Array.isArray(invitations?.received) && invitations.received.length > 0) setPeopleScreenTabIndex(1);
    }
    void recordUsageEvent(USAGE_EVENTS.application.NAVIGATION, path.slice(1));
    void navigate(path);
  };
}

function NavigationEntry({ item, expanded, vertical, dot }: { item: NavigationItem; expanded: boolean; vertical: boolean; dot: boolean }) {
  const { pathname } = useLocation();
  const go = useNavigateTo();
  const active = pathname === item.path;
  const IconFor = ICONS[item.path];
  return (
    <UnstyledButton
      onClick={() => go(item.path)}
      aria-current={active ? 'page' : undefined}
      aria-label={item.label}
      data-active={active || undefined}
      className="talvo-nav-item"
      style={{
        display: 'flex',
        flexDirection: vertical && expanded ? 'row' : 'column',
        alignItems: 'center',
        gap: vertical && expanded ? 12 : 4,
        padding: '10px 14px',
        borderRadius: 8,
        color: active ? 'var(--mantine-color-blue-7)' : 'var(--mantine-color-gray-7)',
        background: active ? 'var(--mantine-color-blue-0)' : 'transparent',
        width: vertical ? '100%' : undefined,
        flex: vertical ? undefined : 1,
      }}
    >
      <Indicator disabled={!dot} size={9} offset={3} color="red">
        <IconFor />
      </Indicator>
      <Text size={vertical && expanded ? 'md' : 'xs'} fw={active ? 600 : 500}>
        {item.label}
      </Text>
    </UnstyledButton>
  );
}

function dotFor(path: NavigationItem['path'], dots: { workspaces: boolean; people: boolean }): boolean {
  if (path === '/workspaces') return dots.workspaces;
  if (path === '/people') return dots.people;
  return false;
}

/** The wide layout's side bar: 240 px expanded, 120 px collapsed, toggled by its right-hand strip. */
export function SideNavigationBar() {
  const expanded = useAppStore((s) => s.navIsExpanded);
  const setNavIsExpanded = useAppStore((s) => s.setNavIsExpanded);
  const go = useNavigateTo();
  const dots = useNavigationIndicators();
  return (
    <Box
      component="nav"
      aria-label="Main"
      style={{
        position: 'relative',
        width: expanded ? NAV_EXPANDED_WIDTH : NAV_COLLAPSED_WIDTH,
        flex: 'none',
        display: 'flex',
        flexDirection: 'column',
        borderRight: '1px solid var(--mantine-color-gray-3)',
        paddingRight: NAV_TOGGLE_STRIP_WIDTH,
        boxSizing: 'border-box',
      }}
    >
      <UnstyledButton onClick={() => go('/workspaces')} aria-label="TALVO" style={{ padding: '20px 16px', color: 'var(--mantine-color-blue-7)' }}>
        <Logo compact={!expanded} />
      </UnstyledButton>
      <Box style={{ display: 'flex', flexDirection: 'column', gap: 4, padding: '0 8px', flex: 1 }}>
        {NAVIGATION_ITEMS.map((item) => (
          <NavigationEntry key={item.path} item={item} expanded={expanded} vertical dot={dotFor(item.path, dots)} />
        ))}
      </Box>
      <Text size="xs" c="dimmed" ta="center" p="md">
        v{CLIENT_VERSION}
      </Text>
      <UnstyledButton
        aria-label={expanded ? 'Collapse navigation' : 'Expand navigation'}
        onClick={() => setNavIsExpanded(!expanded)}
        style={{ position: 'absolute', top: 0, right: 0, bottom: 0, width: NAV_TOGGLE_STRIP_WIDTH, cursor: 'col-resize' }}
      />
    </Box>
  );
}

/** The narrow layout's bottom bar. */
export function BottomNavigationBar() {
  const dots = useNavigationIndicators();
  return (
    <Box component="nav" aria-label="Main" style={{ display: 'flex', borderTop: '1px solid var(--mantine-color-gray-3)', flex: 'none' }}>
      {NAVIGATION_ITEMS.map((item) => (
        <NavigationEntry key={item.path} item={item} expanded={false} vertical={false} dot={dotFor(item.path, dots)} />
      ))}
    </Box>
  );
}
