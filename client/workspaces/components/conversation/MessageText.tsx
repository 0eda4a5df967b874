import { Fragment, type MouseEvent, type ReactNode } from 'react';
import { openExternal } from '../../../core/host/host';
import { messageTextParts } from '../../messageLinks';
import { LINK_SETTINGS } from './linkSettings';
import classes from './timeline.module.css';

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
    <a href={href} target="_blank" rel="noopener noreferrer" onClick={open} className={classes.link}>
      {children}
    </a>
  );
}

/** Message text as text: links become anchors, nothing is ever read as markup. */
export function MessageText({ text }: { text: string }) {
  const parts = messageTextParts(text, LINK_SETTINGS.mapSearchUrl);
  return (
    <div className={classes.text}>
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
