import { Anchor, Text } from '@mantine/core';
import { Fragment, useMemo, type MouseEvent, type ReactNode } from 'react';
import { openExternal } from '../../../core/host/host';
import { messageTextParts } from '../../messageLinks';
import { LINK_SETTINGS } from './linkSettings';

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
    <Anchor href={href} target="_blank" rel="noopener noreferrer" onClick={open} inherit underline="always">
      {children}
    </Anchor>
  );
}

/** Message text as text: links become anchors, nothing is ever read as markup. */
export function MessageText({ text }: { text: string }) {
  const parts = useMemo(() => messageTextParts(text, LINK_SETTINGS.mapSearchUrl), [text]);
  return (
    <Text size="sm" style={{ whiteSpace: 'pre-wrap', overflowWrap: 'anywhere' }}>
      {parts.map((part, index) =>
        part.href ? (
          <ExternalLink key={index} href={part.href}>
            {part.text}
          </ExternalLink>
        ) : (
          <Fragment key={index}>{part.text}</Fragment>
        ),
      )}
    </Text>
  );
}
