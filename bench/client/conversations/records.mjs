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

/** `count` messages of a conversation, newest first. */
export function messages(workspaceId, count) {
  return Array.from({ length: count }, (_, i) => message(workspaceId, count - 1 - i));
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
