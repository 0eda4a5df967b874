import { Fragment, type CSSProperties, type MouseEvent, type ReactNode } from 'react';
import { openExternal } from '../../../core/host/host';
import { messageTextParts } from '../../messageLinks';
import { LINK_SETTINGS } from './linkSettings';

const TEXT: CSSProperties = {
  fontSize: 'var(--mantine-font-size-sm)',
  lineHeight: '20px',
  whiteSpace: 'pre-wrap',
  overflowWrap: 'anywhere',
};
const LINK: CSSProperties = { color: 'var(--mantine-color-anchor)', textDecoration: 'underline' };

/** Opens in the system browser, never inside the application window. */
export function openLink(href: string): void {
  openExternal(href).catch(() => undefined);
}

export function ExternalLink({ href, children }: { href: string; children: ReactNode }) {
  const open = (event: MouseEvent) => {
    event.preventDefault();
    event.stopPropagation();
    openLink(href);
  };
  return (
    <a href={href} target="_blank" rel="noopener noreferrer" onClick={open} style={LINK}>
      {children}
    </a>
  );
}

/** Message text as text: links become anchors, nothing is ever read as markup. */
export function MessageText({ text }: { text: string }) {
  const parts = messageTextParts(text, LINK_SETTINGS.mapSearchUrl);
  return (
    <div style={TEXT}>
      {parts.map((part, index) =>
        part.href ? (
          <ExternalLink key={index} href={part.href}>
            {part.text}
          </ExternalLink>
        ) : (
          <Fragment key={index}>{part.text}</Fragment>
        ),
      )}
    </div>
  );
}
