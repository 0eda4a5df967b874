// Audio messages: a recording kept as a data URL in a text file named "AudioMessage.txt".
import type { MessageAttachment } from '../workspaceRecords';

export const AUDIO_MESSAGE_NAME = 'AudioMessage.txt';

export function isAudioMessage(attachment: Pick<MessageAttachment, 'name' | 'content_type'>): boolean {
  return attachment.name === AUDIO_MESSAGE_NAME && (attachment.content_type ?? '').includes('text/plain');
}

const OPUS_PREFIX = 'data:audio/webm;codecs=opus';
const PLAYABLE_PREFIX = 'data:audio/mpeg';

/**
 * Pure. The recording's address for the player: the wrapping double quotes removed and the Opus
 * prefix named as MPEG. Anything but an audio data URL is refused (undefined): the text comes from
 * another member, and the player must not be sent to an address of theirs.
 */
export function playableAudioUrl(text: string): string | undefined {
  let url = text.trim();
  if (url.length >= 2 && url.startsWith('"') && url.endsWith('"')) url = url.slice(1, -1).trim();
  if (url.startsWith(OPUS_PREFIX)) url = PLAYABLE_PREFIX + url.slice(OPUS_PREFIX.length);
  return /^data:audio\/[\w.+-]+[;,]/i.test(url) ? url : undefined;
}
