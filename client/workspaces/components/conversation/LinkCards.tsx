// The card a one-link message shows instead of its text. Every field comes from outside and is
// rendered as text; the post page itself is never loaded, only the preview the service gives.
import { Card, Image, Stack, Text, UnstyledButton } from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import { queryKeys } from '../../../core/state/queryKeys';
import { useOnline } from '../../../identity/hooks/useOnline';
import { linkOrigin, postCardContent, previewPicture, type LinkCard } from '../../messageLinks';
import type { LinkPreview } from '../../workspaceRecords';
import { ExternalLink, openLink } from './MessageText';

const CARD_WIDTH = { wide: 322, narrow: 258 } as const;
const PLAYER_HEIGHT = { wide: 214, narrow: 176 } as const;
const POST_SERVICE = 'X';

function cardSize(wide: boolean): { width: number; height: number } {
  const layout = wide ? 'wide' : 'narrow';
  return { width: CARD_WIDTH[layout], height: PLAYER_HEIGHT[layout] };
}

function useLinkPreview(url: string): LinkPreview | undefined {
  return useQuery<LinkPreview>({ queryKey: queryKeys.getLinkPreviewInfo({ url }) }).data;
}

function CardFrame({ url, wide, children }: { url: string; wide: boolean; children: ReactNode }) {
  const { width } = cardSize(wide);
  return (
    <UnstyledButton onClick={() => openLink(url)} aria-label={`Open ${url}`} style={{ width }}>
      <Card withBorder padding="xs" radius="md">
        {children}
      </Card>
    </UnstyledButton>
  );
}

function CardPicture({ preview, wide }: { preview: LinkPreview | undefined; wide: boolean }) {
  const online = useOnline();
  const { width } = cardSize(wide);
  const picture = previewPicture(preview);
  if (!online || !picture) return null;
  return (
    <Card.Section mb="xs">
      <Image src={picture} alt="" h={width / 2} fit="cover" referrerPolicy="no-referrer" />
    </Card.Section>
  );
}

function PreviewCard({ url, wide }: { url: string; wide: boolean }) {
  const preview = useLinkPreview(url);
  const origin = linkOrigin(url);
  const title = typeof preview?.title === 'string' && preview.title !== '' ? preview.title : undefined;
  return (
    <CardFrame url={url} wide={wide}>
      <CardPicture preview={preview} wide={wide} />
      <Text size="sm" fw={600} lineClamp={2}>
        {title ?? origin}
      </Text>
      {title !== undefined && (
        <Text size="xs" c="dimmed" truncate>
          {origin}
        </Text>
      )}
    </CardFrame>
  );
}

function PostCard({ url, wide }: { url: string; wide: boolean }) {
  const preview = useLinkPreview(url);
  const { author, text } = postCardContent(preview);
  return (
    <CardFrame url={url} wide={wide}>
      <CardPicture preview={preview} wide={wide} />
      <Stack gap={4}>
        {author !== '' && (
          <Text size="sm" fw={600}>
            {`${author} on ${POST_SERVICE}`}
          </Text>
        )}
        {text !== '' && (
          <Text size="sm" style={{ whiteSpace: 'pre-wrap', overflowWrap: 'anywhere' }}>
            {text}
          </Text>
        )}
        <Text size="xs" c="dimmed">
          {POST_SERVICE}
        </Text>
        <Text size="xs" c="dimmed" truncate>
          {url}
        </Text>
      </Stack>
    </CardFrame>
  );
}

function VideoCard({ url, embedUrl, wide }: { url: string; embedUrl: string; wide: boolean }) {
  const { width, height } = cardSize(wide);
  return (
    <Stack gap={4} style={{ width }}>
      <iframe
        src={embedUrl}
        width={width}
        height={height}
        title="Video player"
        sandbox="allow-scripts allow-same-origin allow-presentation"
        allow="encrypted-media; picture-in-picture"
        referrerPolicy="strict-origin-when-cross-origin"
        style={{ border: 0, borderRadius: 8 }}
      />
      <Text size="xs" truncate>
        <ExternalLink href={url}>{url}</ExternalLink>
      </Text>
    </Stack>
  );
}

export function LinkCardView({ card, wide }: { card: LinkCard; wide: boolean }) {
  switch (card.kind) {
    case 'video':
      return <VideoCard url={card.url} embedUrl={card.embedUrl} wide={wide} />;
    case 'post':
      return <PostCard url={card.url} wide={wide} />;
    case 'preview':
      return <PreviewCard url={card.url} wide={wide} />;
  }
}
