// An audio message: its recording fetched once available, drawn as a waveform with play and pause.
import { ActionIcon, Group, Loader, Text } from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import { useEffect, useRef, useState } from 'react';
import WaveSurfer from 'wavesurfer.js';
import { queryKeys } from '../../core/state/queryKeys';
import { isClientMadeId } from '../../vault/fileIds';
import { FILE_STATUS } from '../../vault/vaultRecords';
import type { MessageAttachment } from '../workspaceRecords';
import { playableAudioUrl } from './audioMessage';

/** The recording's data URL: the contents address, then its bytes read as text (once per address). */
function useRecording(workspaceId: string, attachment: MessageAttachment): { url: string | undefined; failed: boolean } {
  const fileId = String(attachment.file_id);
  const available = attachment.status?.description === FILE_STATUS.available && !isClientMadeId(fileId);
  const address = useQuery<unknown>({ queryKey: queryKeys.getWorkspaceFileContents({ workspaceId, fileId }), enabled: available });
  const contents = typeof address.data === 'string' && address.data ? address.data : undefined;
  const [recording, setRecording] = useState<{ from: string; url: string | null } | null>(null);
  useEffect(() => {
    if (contents === undefined) return;
    const abort = new AbortController();
    fetch(contents, { signal: abort.signal })
      .then(async (response) => {
        if (!response.ok) throw new Error(`The recording could not be fetched (${response.status})`);
        return playableAudioUrl(await response.text()) ?? null;
      })
      .then((url) => setRecording({ from: contents, url }))
      .catch(() => {
        if (!abort.signal.aborted) setRecording({ from: contents, url: null });
      });
    return () => abort.abort();
  }, [contents]);
  const current = recording && recording.from === contents ? recording : null;
  return { url: current?.url ?? undefined, failed: address.isError || current?.url === null };
}

export function AudioMessagePlayer({ workspaceId, attachment }: { workspaceId: string; attachment: MessageAttachment }) {
  const { url, failed } = useRecording(workspaceId, attachment);
  const container = useRef<HTMLDivElement>(null);
  const player = useRef<WaveSurfer | null>(null);
  const [playing, setPlaying] = useState(false);
  const [ready, setReady] = useState(false);

  useEffect(() => {
    if (!url || !container.current) return;
    const surfer = WaveSurfer.create({ container: container.current, url, barWidth: 3, height: 40, waveColor: '#9aa4b2', progressColor: '#2b6cd9' });
    player.current = surfer;
    const stops = [
      surfer.on('ready', () => setReady(true)),
      surfer.on('play', () => setPlaying(true)),
      surfer.on('pause', () => setPlaying(false)),
      surfer.on('finish', () => {
        surfer.seekTo(0);
        setPlaying(false);
      }),
    ];
    return () => {
      for (const stop of stops) stop();
      surfer.destroy();
      player.current = null;
      setReady(false);
      setPlaying(false);
    };
  }, [url]);

  if (failed) {
    return (
      <Text size="sm" c="dimmed">
        Audio message unavailable
      </Text>
    );
  }
  return (
    <Group gap="xs" wrap="nowrap" w={240} data-testid="audio-message">
      <ActionIcon radius="xl" aria-label={playing ? 'Pause' : 'Play'} disabled={!ready} onClick={() => void player.current?.playPause()}>
        <span aria-hidden="true">{playing ? '\u23F8' : '\u25B6'}</span>
      </ActionIcon>
      <div ref={container} style={{ flex: 1, minHeight: 40 }} />
      {!ready && <Loader size="xs" />}
    </Group>
  );
}
