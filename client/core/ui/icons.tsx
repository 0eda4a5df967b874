// Small line icons for the navigation; stroke follows the text colour.
import type { ReactNode, SVGProps } from 'react';

function Icon({ children, ...props }: SVGProps<SVGSVGElement> & { children: ReactNode }) {
  return (
    <svg width={24} height={24} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={1.8}
      strokeLinecap="round" strokeLinejoin="round" aria-hidden="true" {...props}>
      {children}
    </svg>
  );
}

export const MessagesIcon = () => (
  <Icon><path d="M4 5h16v11H9l-5 4z" /></Icon>
);

export const ConnectionsIcon = () => (
  <Icon><circle cx="9" cy="8" r="3.2" /><path d="M3 19c.8-3.4 3.1-5 6-5s5.2 1.6 6 5" /><circle cx="17" cy="9" r="2.4" /><path d="M16.5 14c2.4.1 3.9 1.6 4.5 4" /></Icon>
);

export const VaultIcon = () => (
  <Icon><rect x="3" y="4" width="18" height="16" rx="2" /><circle cx="12" cy="12" r="3.5" /><path d="M12 8.5V7M12 17v-1.5M15.5 12H17M7 12h1.5" /></Icon>
);

export const ProfileIcon = () => (
  <Icon><circle cx="12" cy="8" r="4" /><path d="M4 20c1-4 4-6 8-6s7 2 8 6" /></Icon>
);

/**
 * The mark (a tile in the text colour with the letter cut out of it) and the name. `letter` is the
 * letter's colour: the ground the logo stands on, so that it shows on light and dark panels alike.
 */
export function Logo({ compact = false, letter = '#fff' }: { compact?: boolean; letter?: string }) {
  return (
    <svg viewBox={compact ? '0 0 40 40' : '0 0 140 40'} height={32} role="img" aria-label="TALVO">
      <rect x="2" y="4" width="32" height="32" rx="9" fill="currentColor" />
      <path d="M11 14h14M18 14v14" stroke={letter} strokeWidth={3.4} strokeLinecap="round" />
      {!compact && (
        <text x="44" y="29" fontSize="22" fontWeight="700" fill="currentColor" fontFamily="inherit" letterSpacing="2">
          TALVO
        </text>
      )}
    </svg>
  );
}

/** Two arrows pointing apart: make the field taller. */
export const ExpandIcon = () => (
  <Icon width={18} height={18}><path d="M9 4H4v5M4 4l6 6M15 20h5v-5M20 20l-6-6" /></Icon>
);

/** Two arrows pointing together: make the field small again. */
export const CollapseIcon = () => (
  <Icon width={18} height={18}><path d="M10 5v5H5M10 10 4 4M14 19v-5h5M14 14l6 6" /></Icon>
);

export const BulletedListIcon = () => (
  <Icon width={18} height={18}><path d="M9 6h11M9 12h11M9 18h11" /><circle cx="4.5" cy="6" r="1" fill="currentColor" /><circle cx="4.5" cy="12" r="1" fill="currentColor" /><circle cx="4.5" cy="18" r="1" fill="currentColor" /></Icon>
);

export const ToDoListIcon = () => (
  <Icon width={18} height={18}><path d="M3 6l1.5 1.5L7.5 4.5M3 15l1.5 1.5 3-3M11 6h10M11 15h10" /></Icon>
);

export const TrashIcon = () => (
  <Icon width={18} height={18}><path d="M4 7h16M9 7V4h6v3M6 7l1 13h10l1-13M10 11v6M14 11v6" /></Icon>
);
