import { CloseButton, TextInput } from '@mantine/core';
import { useState } from 'react';

interface SearchFieldProps {
  /** The committed term. */
  term: string;
  onCommit: (term: string) => void;
  disabled?: boolean;
  label?: string;
}

/** Commits its text when it loses focus (Enter takes the focus away); emptying it clears the term at once. */
export function SearchField({ term, onCommit, disabled, label = 'Search' }: SearchFieldProps) {
  const [text, setText] = useState(term);
  const [committed, setCommitted] = useState(term);
  // A term changed elsewhere (cleared after an upload, say) shows in the field.
  if (term !== committed) {
    setCommitted(term);
    setText(term);
  }
  const commit = (value: string) => {
    if (value !== term) onCommit(value);
  };
  return (
    <TextInput
      placeholder="Search"
      aria-label={label}
      value={text}
      disabled={disabled}
      onChange={(event) => {
        const value = event.currentTarget.value;
        setText(value);
        if (value === '') commit('');
      }}
      onBlur={() => commit(text)}
      onKeyDown={(event) => {
        if (event.key === 'Enter') event.currentTarget.blur();
      }}
      rightSection={
        text ? (
          <CloseButton
            aria-label="Clear Search Term"
            size="sm"
            onMouseDown={(event) => event.preventDefault()}
            onClick={() => {
              setText('');
              commit('');
            }}
          />
        ) : null
      }
    />
  );
}
