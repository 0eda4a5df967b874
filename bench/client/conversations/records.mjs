// The records the conversation benchmarks are made of: messages as the workspace service sends them
// (newest first), direct conversations named after their other party, and the signed-in user.

export const ME = { user_id: 'bench0000000000000000000a', first_name: 'Avery', last_name: 'Stone', role_id: 1 };
const OTHER = { user_id: 'bench0000000000000000000b', first_name: 'Jordan', last_name: 'Reyes', role_id: 1 };

const START = Date.parse('2026-11-01T08:00:00.000Z');

/** Message `i` of a conversation (0 the oldest), one minute apart, the two people taking turns. */
export function message(workspaceId, i) {
  const at = new Date(START + i * 60_000).toISOString();
  return {
    message_id: `m${workspaceId.slice(-6)}${i.toString(16).padStart(17, '0')}`,
    workspace_id: workspaceId,
    content: i % 7 === 0 ? `Message ${i}: a longer one that wraps onto a second line of the bubble, as real conversations have now and then.` : `Message ${i}`,
    date_sent: at,
    date_delivered: at,
    date_last_updated: null,
    sent_by: i % 2 === 0 ? ME : OTHER,
    attachments: [],
    reaction_totals: i % 11 === 0 ? { like: 1 } : {},
    my_reaction: null,
    system_generated: false,
  };
}

/** `count` messages of a conversation, newest first; `attached` gives message `i` its attachments, if any. */
export function messages(workspaceId, count, attached) {
  return Array.from({ length: count }, (_, n) => {
    const i = count - 1 - n;
    const record = message(workspaceId, i);
    const attachments = attached?.(workspaceId, i);
    return attachments ? { ...record, attachments } : record;
  });
}

const AVAILABLE = { status_id: 2, description: 'Available' };

function file(workspaceId, i, n, { name, content_type, size, has_thumbnail }) {
  const uploader = i % 2 === 0 ? ME : OTHER;
  return {
    file_id: `f${workspaceId.slice(-6)}${i.toString(16).padStart(13, '0')}${n.toString(16).padStart(4, '0')}`,
    name,
    content_type,
    type: content_type,
    size,
    status: AVAILABLE,
    has_thumbnail,
    storage_key: `bench/${workspaceId}/${i}/${n}`,
    uploaded_by: { user_id: uploader.user_id, first_name: uploader.first_name, last_name: uploader.last_name },
    description: '',
  };
}

const pictures = (workspaceId, i, count) =>
  Array.from({ length: count }, (_, n) => file(workspaceId, i, n, { name: `photo-${i}-${n}.jpg`, content_type: 'image/jpeg', size: 48_213, has_thumbnail: true }));

const item = (idField, i, name) => {
  const at = new Date(START + i * 60_000 - 86_400_000).toISOString();
  return { [idField]: `${idField[0]}${i.toString(16).padStart(23, '0')}`, name, date_created: at, date_last_updated: at };
};

/** The kinds of attachment a message carries, in the order `withAttachments` deals them out. */
export const ATTACHMENT_KINDS = ['one picture', 'three pictures', 'six pictures', 'a PDF', 'a note', 'a password'];

/**
 * Every fifth message carries attachments, the kinds taking turns: one picture, three (a column beside
 * a taller one), six (four tiles and a "+2"), a PDF, a shared note, a shared password. Pictures have
 * thumbnails, the PDF none.
 */
export function withAttachments(workspaceId, i) {
  if (i % 5 !== 2) return undefined;
  switch (Math.floor(i / 5) % ATTACHMENT_KINDS.length) {
    case 0: return pictures(workspaceId, i, 1);
    case 1: return pictures(workspaceId, i, 3);
    case 2: return pictures(workspaceId, i, 6);
    case 3: return [file(workspaceId, i, 0, { name: `report-${i}.pdf`, content_type: 'application/pdf', size: 512_400, has_thumbnail: false })];
    case 4: return [item('note_id', i, `Meeting notes ${i}`)];
    default: return [item('password_id', i, `Shared login ${i}`)];
  }
}

export const workspaceId = (i) => `w${i.toString(16).padStart(23, '0')}`;

/** A direct conversation with a person of its own ("Person{i} Contact{i}" unless named); its newest message, if any. */
export function workspace(i, { name = `Person${i} Contact${i}`, newest } = {}) {
  const [first_name, last_name] = name.split(' ');
  return {
    workspace_id: workspaceId(i),
    name: '',
    is_direct: true,
    read_only: false,
    hidden: false,
    status: { status_id: 1, description: 'Active' },
    primary_user: ME,
    member_count: 2,
    avatar_info: { user_id: `u${i.toString(16).padStart(23, '0')}`, first_name, last_name },
    has_avatar: false,
    last_message: newest
      ? { message_id: newest.message_id, content: newest.content, attachment_count: 0, date_delivered: newest.date_delivered, date_last_updated: null }
      : null,
    last_reaction_date: null,
    bookmark: newest ? { message_id: newest.message_id } : null,
    connection_id: `c${i}`,
    date_created: new Date(START).toISOString(),
  };
}
