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

export function Logo({ compact = false }: { compact?: boolean }) {
  return (
    <svg viewBox={compact ? '0 0 40 40' : '0 0 140 40'} height={32} role="img" aria-label="TALVO">
      <rect x="2" y="4" width="32" height="32" rx="9" fill="currentColor" />
      <path d="M11 14h14M18 14v14" stroke="#fff" strokeWidth={3.4} strokeLinecap="round" />
      {!compact && (
        <text x="44" y="29" fontSize="22" fontWeight="700" fill="currentColor" fontFamily="inherit" letterSpacing="2">
          TALVO
        </text>
      )}
    </svg>
  );
}
