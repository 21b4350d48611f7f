#!/usr/bin/env python3
"""Writes a tiny random-weight llama model for the real model server's tests.

Two layers, 64-wide (two heads of 32, the least that 8-bit caches take), with the 32,000-token SentencePiece vocabulary that llama.cpp's source
carries for its own tokenizer tests (models/ggml-vocab-llama-spm.gguf: byte-fallback tokens
included). Nothing is downloaded: the vocabulary and the `gguf` package both come from the
llama.cpp source the server is built from.

The output layer only knows whole lower-case words that begin with a space, so that the model,
greedy, writes word-like gibberish rather than control tokens or line ends.

usage: make_tiny_model.py <llama.cpp source> <output.gguf> [--seed N]
"""
import argparse
import os
import sys
from pathlib import Path


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("source")
    parser.add_argument("output")
    parser.add_argument("--seed", type=int, default=1234)
    args = parser.parse_args()

    sys.path.insert(0, os.path.join(args.source, "gguf-py"))
    import numpy as np
    import gguf

    vocab = gguf.GGUFReader(os.path.join(args.source, "models", "ggml-vocab-llama-spm.gguf"))

    def strings(key):
        field = vocab.fields[key]
        return [bytes(field.parts[i]) for i in field.data]

    def numbers(key):
        field = vocab.fields[key]
        return [field.parts[i][0].item() for i in field.data]

    def scalar(key):
        field = vocab.fields[key]
        return field.parts[field.data[0]][0].item()

    tokens = strings("tokenizer.ggml.tokens")
    scores = numbers("tokenizer.ggml.scores")
    types = numbers("tokenizer.ggml.token_type")
    n_vocab = len(tokens)

    n_embd, n_head, n_ff, n_layer = 64, 2, 128, 2
    head_dim = n_embd // n_head
    rng = np.random.default_rng(args.seed)

    def normal(shape, scale):
        return (rng.standard_normal(shape) * scale).astype(np.float16)

    writer = gguf.GGUFWriter(None, "llama")
    writer.add_name("moxel-tiny")
    writer.add_context_length(32768)
    writer.add_embedding_length(n_embd)
    writer.add_block_count(n_layer)
    writer.add_feed_forward_length(n_ff)
    writer.add_head_count(n_head)
    writer.add_head_count_kv(n_head)
    writer.add_layer_norm_rms_eps(1e-5)
    writer.add_rope_dimension_count(head_dim)
    writer.add_rope_freq_base(10000.0)
    writer.add_vocab_size(n_vocab)
    writer.add_file_type(gguf.LlamaFileType.MOSTLY_F16)

    writer.add_tokenizer_model("llama")
    writer.add_tokenizer_pre("default")
    writer.add_token_list(tokens)
    writer.add_token_scores(scores)
    writer.add_token_types(types)
    writer.add_bos_token_id(scalar("tokenizer.ggml.bos_token_id"))
    writer.add_eos_token_id(scalar("tokenizer.ggml.eos_token_id"))
    writer.add_unk_token_id(scalar("tokenizer.ggml.unknown_token_id"))
    writer.add_add_bos_token(True)
    writer.add_add_eos_token(False)
    # The text is tokenized as it is written: " sto" gives pieces that spell " sto".
    writer.add_add_space_prefix(False)
    writer.add_chat_template(
        "{% for message in messages %}"
        "{{ '<|im_start|>' + message['role'] + '\n' + message['content'] + '<|im_end|>\n' }}"
        "{% endfor %}"
        "{% if add_generation_prompt %}{{ '<|im_start|>assistant\n' }}{% endif %}")

    writer.add_tensor("token_embd.weight", normal((n_vocab, n_embd), 1.0))
    words = np.array([t.startswith("\u2581".encode()) and len(t) > 4 and t[3:].isalpha() and t[3:].islower()
                      for t in tokens])
    output = normal((n_vocab, n_embd), 1.0)
    output[~words] = 0
    writer.add_tensor("output.weight", output)
    writer.add_tensor("output_norm.weight", np.ones(n_embd, dtype=np.float32))
    for i in range(n_layer):
        writer.add_tensor(f"blk.{i}.attn_norm.weight", np.ones(n_embd, dtype=np.float32))
        writer.add_tensor(f"blk.{i}.attn_q.weight", normal((n_embd, n_embd), 0.1))
        writer.add_tensor(f"blk.{i}.attn_k.weight", normal((n_embd, n_embd), 0.1))
        writer.add_tensor(f"blk.{i}.attn_v.weight", normal((n_embd, n_embd), 0.1))
        writer.add_tensor(f"blk.{i}.attn_output.weight", normal((n_embd, n_embd), 0.1))
        writer.add_tensor(f"blk.{i}.ffn_norm.weight", np.ones(n_embd, dtype=np.float32))
        writer.add_tensor(f"blk.{i}.ffn_gate.weight", normal((n_ff, n_embd), 0.1))
        writer.add_tensor(f"blk.{i}.ffn_up.weight", normal((n_ff, n_embd), 0.1))
        writer.add_tensor(f"blk.{i}.ffn_down.weight", normal((n_embd, n_ff), 0.1))

    temporary = args.output + ".part"
    writer.write_header_to_file(path=Path(temporary))
    writer.write_kv_data_to_file()
    writer.write_tensors_to_file()
    writer.close()
    os.replace(temporary, args.output)


if __name__ == "__main__":
    main()
