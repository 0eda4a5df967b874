export interface NavigationItem {
  path: '/workspaces' | '/people' | '/vault' | '/profile';
  label: string;
}

export const NAVIGATION_ITEMS: readonly NavigationItem[] = [
  { path: '/workspaces', label: 'Messages' },
  { path: '/people', label: 'Connections' },
  { path: '/vault', label: 'Vault' },
  { path: '/profile', label: 'Profile' },
];

/** Paths of the identity screens, where the navigation bar is not shown. */
export const IDENTITY_PATHS = ['/login', '/signup', '/signup-or-login', '/terms-of-service-agreement'];

export const NAV_EXPANDED_WIDTH = 240;
export const NAV_COLLAPSED_WIDTH = 120;
export const NAV_TOGGLE_STRIP_WIDTH = 20;
