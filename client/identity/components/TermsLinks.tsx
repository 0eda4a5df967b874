import { Anchor, Group } from '@mantine/core';
import type { MouseEvent } from 'react';
import { openExternal } from '../../core/host/host';
import { settings } from '../../core/settings/settings';

function ExternalLink({ href, children }: { href: string | undefined; children: string }) {
  const open = (event: MouseEvent) => {
    event.preventDefault();
    if (href) void openExternal(href).catch(() => undefined);
  };
  return <Anchor href={href} onClick={open} size="sm" target="_blank" rel="noopener noreferrer">{children}</Anchor>;
}

/** The privacy policy and terms of use, opened in the browser. */
export function TermsLinks() {
  return (
    <Group gap="lg">
      <ExternalLink href={settings.PRIVACY_POLICY_URL}>View Our Privacy Policy</ExternalLink>
      <ExternalLink href={settings.TERMS_OF_USE_URL}>View Our Terms of Use</ExternalLink>
    </Group>
  );
}
